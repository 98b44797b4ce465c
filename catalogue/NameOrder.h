#pragma once

#include "catalogue/OutOfMemory.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

// Names compare byte by byte as unsigned values, a beginning before the longer
// name (strcmp's order). An absent name ranks as the empty one.
inline int CompareNames(const char* a, const char* b)
{
    return std::strcmp(a != nullptr ? a : "", b != nullptr ? b : "");
}

// Leaves items in exactly the order a selection sort leaves them: for each
// position i, the first position m >= i holding the smallest name is found and
// the records at i and m are exchanged. Equal names are ordered by those
// exchanges, not kept stable, and lists compared across versions of the
// program must come out the same, so the exchanges are replayed rather than
// replaced by another sort.
//
// A tournament tree over the positions, each match won by the smaller name and
// on equal names by the lower position, gives the choice of each step in
// O(log n): the exchange moves the record from i to m, so only leaf m changes
// (and leaf i drops out), which makes the whole sort O(n log n).
// The first eight bytes of a name as a number that orders like the bytes
// (zero-padded past the end, so a beginning sorts before the longer name).
inline uint64_t NamePrefix(const char* name)
{
    uint64_t prefix = 0;
    if (name != nullptr) {
        for (int i = 0; i < 8 && name[i] != '\0'; ++i)
            prefix |= uint64_t{static_cast<unsigned char>(name[i])} << (56 - 8 * i);
    }
    return prefix;
}

template <typename Items, typename NameOf> void SortLikeSelectionSort(Items& items, NameOf nameOf)
{
    const std::size_t count = items.size();
    if (count < 2)
        return;
    std::size_t leaves = 1;
    while (leaves < count)
        leaves *= 2;
    // Node k holds the winning position of its subtree; `none` marks a leaf
    // that holds no candidate (past the end or already placed). The name
    // prefixes, kept in position order beside the records, decide most
    // matches without reaching the names.
    const std::size_t none = count;
    std::vector<std::size_t> tree;
    std::vector<uint64_t> prefixes;
    OrExitOnOutOfMemory([&] {
        tree.assign(2 * leaves, none);
        prefixes.resize(count);
    });
    for (std::size_t p = 0; p < count; ++p)
        prefixes[p] = NamePrefix(nameOf(items[p]));

    const auto winner = [&](std::size_t a, std::size_t b) {
        if (a == none)
            return b;
        if (b == none)
            return a;
        if (prefixes[a] != prefixes[b])
            return prefixes[a] < prefixes[b] ? a : b;
        // Equal prefixes: a name shorter than eight bytes equals the other
        // one; longer names go on from their ninth byte.
        if ((prefixes[a] & 0xFF) != 0) {
            const int order = CompareNames(nameOf(items[a]) + 8, nameOf(items[b]) + 8);
            if (order != 0)
                return order < 0 ? a : b;
        }
        return a < b ? a : b;
    };
    const auto replay = [&](std::size_t node) {
        for (node /= 2; node >= 1; node /= 2)
            tree[node] = winner(tree[2 * node], tree[2 * node + 1]);
    };

    for (std::size_t p = 0; p < count; ++p)
        tree[leaves + p] = p;
    for (std::size_t node = leaves - 1; node >= 1; --node)
        tree[node] = winner(tree[2 * node], tree[2 * node + 1]);

    for (std::size_t i = 0; i + 1 < count; ++i) {
        const std::size_t m = tree[1];
        tree[leaves + i] = none;
        if (m != i) {
            std::swap(items[i], items[m]);
            std::swap(prefixes[i], prefixes[m]);
            replay(leaves + m);
        }
        replay(leaves + i);
    }
}
