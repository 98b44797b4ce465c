/*
 * Orders the stops of a trip by travel time, with the first place fixed as the start, either
 * returning there (a round trip) or ending at the last stop (an open one). Small inputs to
 * BestOrder go through an exact search over subsets; larger ones start from a nearest-neighbour
 * order, which local moves shorten and random kicks, each followed by another descent, shake out
 * of dead ends. Both searches and the final comparison measure legs by the same travel time.
 * Results are indices into the caller's places, and an empty result for three or more places means
 * that the search was cancelled.
 */
#include "route/BestOrder.h"

#include "travel/TravelTime.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <numeric>
#include <random>

namespace {

// The single source of leg times for both searches and for OrderSeconds, so that their totals can
// be compared with each other.
int64_t Leg(const RoutePlace& a, const RoutePlace& b, TravelOptions options)
{
    return TravelSeconds(a.x, a.y, b.x, b.y, options.hyperspeed, options.astronavigation);
}

// Held-Karp over the places after the first: the cheapest path from the
// first place through every subset, ending at each of its places.
std::vector<int32_t> ExactOrder(std::span<const RoutePlace> places, bool roundTrip, TravelOptions options)
{
    const auto n = static_cast<int32_t>(places.size());
    const int32_t m = n - 1;
    // Leg times are worked out once, since the search below reads the same pair again for many
    // subsets.
    std::vector<int64_t> cost(static_cast<std::size_t>(n * n));
    for (int32_t a = 0; a < n; ++a)
        for (int32_t b = 0; b < n; ++b)
            cost[static_cast<std::size_t>(a * n + b)] =
                Leg(places[static_cast<std::size_t>(a)], places[static_cast<std::size_t>(b)], options);
    const auto at = [&](int32_t a, int32_t b) { return cost[static_cast<std::size_t>(a * n + b)]; };

    constexpr int64_t kNone = std::numeric_limits<int64_t>::max();
    // Bit j of a subset stands for place j + 1, because the first place is on every path and needs
    // no bit. With 4 places m is 3 and there are 8 subsets; subset 5 (binary 101) holds places 1
    // and 3.
    const std::size_t subsets = std::size_t{1} << m;
    // best[subset * m + j]: the path's time; from: the place before j.
    std::vector<int64_t> best(subsets * static_cast<std::size_t>(m), kNone);
    // Stays -1 for a subset of one place, whose path comes straight from the first place. An
    // int8_t is enough only while m is at most 128, and the tables double with each further stop.
    std::vector<int8_t> from(subsets * static_cast<std::size_t>(m), -1);
    const auto slot = [m](std::size_t subset, int32_t j) { return subset * static_cast<std::size_t>(m) + j; };
    for (int32_t j = 0; j < m; ++j)
        best[slot(std::size_t{1} << j, j)] = at(0, j + 1);
    // Counting upwards is order enough: adding a place sets a bit and so gives a larger number,
    // which means that each subset is final before it is extended.
    for (std::size_t subset = 1; subset < subsets; ++subset)
        for (int32_t j = 0; j < m; ++j) {
            // Slots whose place is not in the subset keep kNone. They must be skipped, as adding a
            // leg to the largest int64_t would overflow.
            const int64_t here = best[slot(subset, j)];
            if ((subset >> j & 1) == 0 || here == kNone)
                continue;
            for (int32_t k = 0; k < m; ++k) {
                if ((subset >> k & 1) != 0)
                    continue;
                const std::size_t next = subset | (std::size_t{1} << k);
                const int64_t time = here + at(j + 1, k + 1);
                if (time < best[slot(next, k)]) {
                    best[slot(next, k)] = time;
                    from[slot(next, k)] = static_cast<int8_t>(j);
                }
            }
        }

    // The subset with every bit set covers all the stops. Only here does a round trip differ: the
    // leg home is added before the last stop is chosen, so it can change which one wins.
    const std::size_t all = subsets - 1;
    int32_t last = 0;
    int64_t bestTime = kNone;
    for (int32_t j = 0; j < m; ++j) {
        const int64_t time = best[slot(all, j)] + (roundTrip ? at(j + 1, 0) : 0);
        if (time < bestTime) {
            bestTime = time;
            last = j;
        }
    }
    std::vector<int32_t> order(static_cast<std::size_t>(n));
    std::size_t subset = all;
    // Walks the path back from its end. With 4 places and last = 1, order[3] becomes 2, and
    // clearing bit 1 turns subset 7 into 5, where the stop before is looked up. At position 1 the
    // entry read is -1, but the loop ends before it is used.
    for (int32_t position = n - 1; position >= 1; --position) {
        order[static_cast<std::size_t>(position)] = last + 1;
        const int32_t before = from[slot(subset, last)];
        subset &= ~(std::size_t{1} << last);
        last = before;
    }
    order[0] = 0;
    return order;
}

// The heuristic works on a closed tour. An open trip gets one more node, the
// end, which costs nothing to reach from the first place and kEndCost from
// any other: every tour then leaves the end between the first place and one
// other, the trip's last stop, and the search moves that stop like any other.
constexpr int64_t kEndCost = int64_t{1} << 50;

// A closed tour over node numbers, changed in place by local moves. Set must come first, as it
// gives tour_ and position_ their size, then QueueAll, which sizes the flags that Queue reads;
// only then may Descend or Kick run. Every change to tour_ has to be matched in position_, because
// Succ, Pred and InPiece find nodes through it.
class Tour final
{
public:
    Tour(std::span<const RoutePlace> places, bool roundTrip, TravelOptions options)
        : places_(places), options_(options),
          size_(static_cast<int32_t>(places.size()) + (roundTrip ? 0 : 1)),
          end_(roundTrip ? -1 : static_cast<int32_t>(places.size()))
    {
        BuildNeighbours();
    }

    // In an open trip whose end node lies beside place 0, a tour pays kEndCost exactly once, so it
    // cancels out of every comparison. A tour with the end elsewhere pays it twice, which
    // outweighs any saving in real legs as long as their sum stays far below 2^50.
    int64_t Cost(int32_t a, int32_t b) const
    {
        if (a == end_ || b == end_)
            return (a == 0 || b == 0) ? 0 : kEndCost;
        return Leg(places_[static_cast<std::size_t>(a)], places_[static_cast<std::size_t>(b)], options_);
    }

    // The order must hold each place exactly once; the end node of an open trip is added here,
    // after the last stop and so, the tour being closed, just before the first.
    void Set(const std::vector<int32_t>& order)
    {
        tour_ = order;
        if (end_ >= 0)
            tour_.push_back(end_);
        position_.assign(static_cast<std::size_t>(size_), 0);
        for (int32_t p = 0; p < size_; ++p)
            position_[static_cast<std::size_t>(tour_[static_cast<std::size_t>(p)])] = p;
    }

    // The trip from the first place, in the direction away from the end.
    std::vector<int32_t> Order() const
    {
        std::vector<int32_t> order;
        order.reserve(static_cast<std::size_t>(size_));
        const int32_t start = position_[0];
        // Moves may leave the tour running either way round. If the end directly follows place 0,
        // the walk goes backwards, a step of size_ - 1 being one back modulo size_: with 5 nodes
        // and start 3 the positions are 3, 2, 1, 0, 4, and the end comes last.
        const int32_t step = (end_ >= 0 && Succ(0) == end_) ? size_ - 1 : 1;
        for (int32_t k = 0; k < size_; ++k) {
            const int32_t node = tour_[static_cast<std::size_t>((start + k * step) % size_)];
            if (node != end_)
                order.push_back(node);
        }
        return order;
    }

    // Counts the closing link, and for an open trip kEndCost too, so this is a length to compare
    // tours by and not the trip's time.
    int64_t Total() const
    {
        int64_t total = 0;
        for (int32_t p = 0; p < size_; ++p)
            total +=
                Cost(tour_[static_cast<std::size_t>(p)], tour_[static_cast<std::size_t>((p + 1) % size_)]);
        return total;
    }

    // 2-opt and Or-opt moves from the nodes queued until none shortens the
    // tour; returns by how much it got shorter.
    int64_t Descend()
    {
        int64_t gained = 0;
        while (!queue_.empty()) {
            const int32_t a = queue_.back();
            queue_.pop_back();
            // The flag is cleared before the moves are tried, so that a move which changes the
            // links at this node can queue it again. The loop comes to an end because each move
            // accepted shortens the tour by at least 1.
            queued_[static_cast<std::size_t>(a)] = 0;
            int64_t gain = TryTwoOpt(a);
            if (gain == 0)
                gain = TryOrOpt(a);
            if (gain > 0) {
                gained += gain;
                Queue(a);
            }
        }
        return gained;
    }

    void QueueAll()
    {
        queued_.assign(static_cast<std::size_t>(size_), 0);
        queue_.clear();
        // Queued from the highest down because the queue is emptied from its back: node 0 is
        // looked at first.
        for (int32_t node = size_ - 1; node >= 0; --node)
            Queue(node);
    }

    // A random double bridge within a stretch of the tour: the two pieces
    // after a random position change places. Returns the change in length.
    int64_t Kick(std::mt19937& random)
    {
        // Keeps the disturbance local: with 100 nodes room is 50 and each piece has 1 to 25 nodes;
        // with 20 nodes it is 18 and each has 1 to 9. Capping the second piece leaves at least one
        // node outside both.
        const int32_t room = std::min(size_ - 2, 50);
        std::uniform_int_distribution<int32_t> startAt(0, size_ - 1);
        std::uniform_int_distribution<int32_t> length(1, std::max(1, room / 2));
        const int32_t start = startAt(random);
        const int32_t first = length(random);
        const int32_t second = std::min(length(random), size_ - 1 - first);
        if (second < 1)
            return 0;
        const auto node = [this, start](int32_t k) {
            return tour_[static_cast<std::size_t>((start + k) % size_)];
        };
        const int32_t before = node(0);
        const int32_t b0 = node(1);
        const int32_t b1 = node(first);
        const int32_t c0 = node(first + 1);
        const int32_t c1 = node(first + second);
        const int32_t after = node(first + second + 1);
        // Both pieces keep their direction, so only three links change. In the smallest case
        // before and after are the same node, and the sum still holds.
        const int64_t change = Cost(before, c0) + Cost(c1, b0) + Cost(b1, after) - Cost(before, b0) -
                               Cost(b1, c0) - Cost(c1, after);
        scratch_.clear();
        for (int32_t k = first + 1; k <= first + second; ++k)
            scratch_.push_back(node(k));
        for (int32_t k = 1; k <= first; ++k)
            scratch_.push_back(node(k));
        for (int32_t k = 0; k < first + second; ++k) {
            const int32_t p = (start + 1 + k) % size_;
            tour_[static_cast<std::size_t>(p)] = scratch_[static_cast<std::size_t>(k)];
            position_[static_cast<std::size_t>(scratch_[static_cast<std::size_t>(k)])] = p;
        }
        // Only the nodes at the changed links are queued, so the next Descend repairs the
        // neighbourhood of the kick instead of going over the whole tour.
        for (const int32_t n : {before, b0, b1, c0, c1, after})
            Queue(n);
        return change;
    }

    // The tour as stored, end node included, for Restore to take back; Order is the form meant for
    // callers. Restore leaves the queue alone, so it belongs after a Descend, which has emptied
    // it.
    const std::vector<int32_t>& Raw() const { return tour_; }
    void Restore(const std::vector<int32_t>& raw)
    {
        tour_ = raw;
        for (int32_t p = 0; p < size_; ++p)
            position_[static_cast<std::size_t>(tour_[static_cast<std::size_t>(p)])] = p;
    }

private:
    static constexpr int32_t kNeighbours = 10;

    int32_t Succ(int32_t node) const
    {
        return tour_[static_cast<std::size_t>((position_[static_cast<std::size_t>(node)] + 1) % size_)];
    }
    int32_t Pred(int32_t node) const
    {
        return tour_[static_cast<std::size_t>((position_[static_cast<std::size_t>(node)] + size_ - 1) %
                                              size_)];
    }

    void Queue(int32_t node)
    {
        // A node waits in the queue at most once, however many moves touch it.
        if (queued_[static_cast<std::size_t>(node)] != 0)
            return;
        queued_[static_cast<std::size_t>(node)] = 1;
        queue_.push_back(node);
    }

    // Lists for each place its nearest others by squared straight-line distance, not by travel
    // time, with ties going to the lower index. The place itself gets the largest distance and, as
    // k is at most n - 1, never enters its own list. With 4 places each row holds 3 neighbours and
    // seven times -1.
    void BuildNeighbours()
    {
        const auto n = static_cast<int32_t>(places_.size());
        const int32_t k = std::min(kNeighbours, n - 1);
        neighbours_.assign(static_cast<std::size_t>(size_) * static_cast<std::size_t>(kNeighbours), -1);
        std::vector<std::pair<int64_t, int32_t>> near(static_cast<std::size_t>(n));
        for (int32_t a = 0; a < n; ++a) {
            const RoutePlace pa = places_[static_cast<std::size_t>(a)];
            for (int32_t b = 0; b < n; ++b) {
                const RoutePlace pb = places_[static_cast<std::size_t>(b)];
                const int64_t dx = pa.x - pb.x;
                const int64_t dy = pa.y - pb.y;
                near[static_cast<std::size_t>(b)] = {
                    b == a ? std::numeric_limits<int64_t>::max() : dx * dx + dy * dy, b};
            }
            std::partial_sort(near.begin(), near.begin() + k, near.end());
            for (int32_t j = 0; j < k; ++j)
                neighbours_[static_cast<std::size_t>(a * kNeighbours + j)] =
                    near[static_cast<std::size_t>(j)].second;
        }
    }

    std::span<const int32_t> Neighbours(int32_t node) const
    {
        // The end node has no position and so no neighbours. It still moves, as the node beside a
        // place that a move starts from.
        if (node == end_)
            return {};
        const auto* first = neighbours_.data() + static_cast<std::size_t>(node) * kNeighbours;
        const auto* last = first;
        while (last != first + kNeighbours && *last >= 0)
            ++last;
        return {first, last};
    }

    // Reverses the path from position i forward to position j, or the rest
    // of the tour when that is shorter: the same tour either way.
    void Reverse(int32_t i, int32_t j)
    {
        // With 10 nodes, i = 2 and j = 8 the path has 7 nodes, so the other 3, at positions 9, 0
        // and 1, are reversed instead, with a single swap. Indices wrap because a path may run
        // past the end of the vector.
        int32_t length = (j - i + size_) % size_ + 1;
        if (2 * length > size_) {
            const int32_t from = (j + 1) % size_;
            j = (i + size_ - 1) % size_;
            i = from;
            length = size_ - length;
        }
        for (int32_t k = 0; k < length / 2; ++k) {
            const int32_t p = (i + k) % size_;
            const int32_t q = (j - k + size_) % size_;
            std::swap(tour_[static_cast<std::size_t>(p)], tour_[static_cast<std::size_t>(q)]);
            position_[static_cast<std::size_t>(tour_[static_cast<std::size_t>(p)])] = p;
            position_[static_cast<std::size_t>(tour_[static_cast<std::size_t>(q)])] = q;
        }
    }

    // Replaces the links a-b and c-d by a-c and b-d, taking the first gain found. The stretch
    // between is reversed but left out of the sum, so the gain is right only if a leg takes
    // equally long both ways.
    int64_t TryTwoOpt(int32_t a)
    {
        for (const bool forward : {true, false}) {
            const int32_t b = forward ? Succ(a) : Pred(a);
            const int64_t ab = Cost(a, b);
            for (const int32_t c : Neighbours(a)) {
                const int64_t ac = Cost(a, c);
                // Neighbours come nearest first, so later ones are taken to be no better. Where
                // time does not follow distance this can miss a move but never accept a bad one,
                // as the gain is computed from real costs. If b is the end node, ab is normally
                // kEndCost and the whole list is tried: a move then makes d the last stop, gaining
                // Cost(c, d) - Cost(a, c).
                if (ac >= ab)
                    break;
                const int32_t d = forward ? Succ(c) : Pred(c);
                // Here c is already next to a, on one side or the other, so there are no two
                // separate links to exchange.
                if (c == b || d == a)
                    continue;
                const int64_t gain = ab + Cost(c, d) - ac - Cost(b, d);
                if (gain <= 0)
                    continue;
                // a b ... c d becomes a c ... b d; backwards, b a ... d c
                // becomes b d ... a c.
                if (forward)
                    Reverse(position_[static_cast<std::size_t>(b)], position_[static_cast<std::size_t>(c)]);
                else
                    Reverse(position_[static_cast<std::size_t>(a)], position_[static_cast<std::size_t>(d)]);
                for (const int32_t n : {a, b, c, d})
                    Queue(n);
                return gain;
            }
        }
        return 0;
    }

    // Moves a piece of one to three places that starts or ends at a between
    // two neighbouring places elsewhere, either way round.
    int64_t TryOrOpt(int32_t a)
    {
        // At least three nodes must remain outside the piece; with only two, the gap it leaves
        // would be the only place to put it back.
        for (int32_t length = 1; length <= 3 && length + 3 <= size_; ++length)
            for (const bool forward : {true, false}) {
                // The piece runs s1 .. s2 forward along the tour.
                int32_t s1 = a;
                int32_t s2 = a;
                for (int32_t k = 1; k < length; ++k) {
                    if (forward)
                        s2 = Succ(s2);
                    else
                        s1 = Pred(s1);
                }
                const int64_t gain = TryMovePiece(s1, s2, length);
                if (gain > 0)
                    return gain;
            }
        return 0;
    }

    bool InPiece(int32_t node, int32_t s1, int32_t length) const
    {
        // Counted forward from s1 with wrap-around: with 10 nodes, s1 at position 8 and length 3,
        // position 0 has offset 2 and is inside, while position 1 has offset 3 and is not.
        const int32_t offset =
            (position_[static_cast<std::size_t>(node)] - position_[static_cast<std::size_t>(s1)] + size_) %
            size_;
        return offset < length;
    }

    int64_t TryMovePiece(int32_t s1, int32_t s2, int32_t length)
    {
        const int32_t p = Pred(s1);
        const int32_t next = Succ(s2);
        // What closing the gap saves. The piece has to go back in for less than this, so nothing
        // saved means nothing to try.
        const int64_t removed = Cost(p, s1) + Cost(s2, next) - Cost(p, next);
        if (removed <= 0)
            return 0;
        for (const int32_t e : {s1, s2}) {
            for (const int32_t c : Neighbours(e)) {
                const int64_t ec = Cost(e, c);
                if (ec >= removed)
                    break;
                if (InPiece(c, s1, length))
                    continue;
                for (const int32_t d : {Succ(c), Pred(c)}) {
                    // The tour is still unchanged here, so the neighbours of p and next on the
                    // piece's side are piece nodes. Skipping them rules out putting the piece back
                    // into its own gap.
                    if (InPiece(d, s1, length))
                        continue;
                    // The far end of the piece, which will meet d; for a piece of one node it is e
                    // itself.
                    const int32_t other = e == s1 ? s2 : s1;
                    const int64_t gain = removed + Cost(c, d) - ec - Cost(other, d);
                    if (gain <= 0)
                        continue;
                    MovePiece(s1, length, c, d, e);
                    for (const int32_t n : {p, next, s1, s2, c, d})
                        Queue(n);
                    return gain;
                }
            }
        }
        return 0;
    }

    // Takes the piece out and puts it between c and d, with e beside c.
    void MovePiece(int32_t s1, int32_t length, int32_t c, int32_t d, int32_t e)
    {
        const int32_t start = position_[static_cast<std::size_t>(s1)];
        std::vector<int32_t>& piece = piece_;
        piece.clear();
        for (int32_t k = 0; k < length; ++k)
            piece.push_back(tour_[static_cast<std::size_t>((start + k) % size_)]);
        // The piece as it goes in when walking the rest forward from c to d
        // (or from d to c).
        const bool cFirst = Succ(c) == d;
        // Walking forward, the first of the piece meets whichever of c and d
        // comes first; that must be c's partner e when c comes first.
        const int32_t headWanted = cFirst ? e : (e == piece.front() ? piece.back() : piece.front());
        if (piece.front() != headWanted)
            std::reverse(piece.begin(), piece.end());
        const int32_t leftOfGap = cFirst ? c : d;
        scratch_.clear();
        // Rebuilds the tour from the node after the piece onwards, so all positions shift and must
        // be written anew below. The cost grows with the whole tour, unlike Reverse, which touches
        // at most half of it.
        for (int32_t k = length; k < size_; ++k) {
            const int32_t node = tour_[static_cast<std::size_t>((start + k) % size_)];
            scratch_.push_back(node);
            if (node == leftOfGap)
                scratch_.insert(scratch_.end(), piece.begin(), piece.end());
        }
        tour_.swap(scratch_);
        for (int32_t q = 0; q < size_; ++q)
            position_[static_cast<std::size_t>(tour_[static_cast<std::size_t>(q)])] = q;
    }

    // Only a view: the caller's places must outlive the tour.
    std::span<const RoutePlace> places_;
    TravelOptions options_;
    // Counts the end node of an open trip, so it is one more than the number of places there.
    int32_t size_;
    // The end node's number, one past the last place, or -1 for a round trip, which matches no
    // node.
    int32_t end_;
    std::vector<int32_t> tour_;
    // The inverse of tour_: tour_[position_[node]] == node.
    std::vector<int32_t> position_;
    std::vector<int32_t> neighbours_;
    std::vector<int32_t> queue_;
    std::vector<char> queued_;
    // Working space kept between moves so that they need not allocate each time; MovePiece swaps
    // it with tour_.
    std::vector<int32_t> scratch_;
    std::vector<int32_t> piece_;
};

// Nearest neighbour from the first place.
std::vector<int32_t> GreedyOrder(std::span<const RoutePlace> places)
{
    const auto n = static_cast<int32_t>(places.size());
    std::vector<int32_t> order{0};
    std::vector<char> used(places.size(), 0);
    int32_t at = 0;
    for (int32_t step = 1; step < n; ++step) {
        used[static_cast<std::size_t>(at)] = 1;
        int64_t nearest = std::numeric_limits<int64_t>::max();
        int32_t next = -1;
        const RoutePlace here = places[static_cast<std::size_t>(at)];
        for (int32_t b = 0; b < n; ++b) {
            if (used[static_cast<std::size_t>(b)] != 0)
                continue;
            const int64_t dx = here.x - places[static_cast<std::size_t>(b)].x;
            const int64_t dy = here.y - places[static_cast<std::size_t>(b)].y;
            // Measures straight-line distance, as BuildNeighbours does; of equally near places the
            // one with the lower index is taken.
            if (dx * dx + dy * dy < nearest) {
                nearest = dx * dx + dy * dy;
                next = b;
            }
        }
        order.push_back(next);
        at = next;
    }
    return order;
}

// Kicks tried after the first descent: enough to settle a few hundred
// stops well within the time a player waits, and a few per stop for
// thousands.
int32_t KickCount(int32_t n)
{
    // 100 places would give 700 and are raised to 1000, 500 give 3500, and from 2000 places on the
    // count stays at 14000.
    return std::clamp(n * 7, 1000, 14000);
}

std::vector<int32_t> HeuristicOrder(std::span<const RoutePlace> places, bool roundTrip, TravelOptions options,
                                    BestOrderControl* control)
{
    Tour tour(places, roundTrip, options);
    tour.Set(GreedyOrder(places));
    tour.QueueAll();
    int64_t length = tour.Total() - tour.Descend();
    std::vector<int32_t> kept = tour.Raw();
    // The fixed seed makes the same places and options give the same order on each run of the
    // program.
    std::mt19937 random(12345);
    const int32_t kicks = KickCount(static_cast<int32_t>(places.size()));
    for (int32_t k = 0; k < kicks; ++k) {
        if (control != nullptr) {
            // Looked at only between kicks, so a cancel during the first descent takes effect
            // after it. Relaxed order is enough, since neither flag nor progress guards other
            // data.
            if (control->cancel.load(std::memory_order_relaxed))
                return {};
            // Progress is in thousandths: kick 1792 of 3500 reports 512.
            if (k % 64 == 0)
                control->progress.store(static_cast<int32_t>(int64_t{k} * 1000 / kicks),
                                        std::memory_order_relaxed);
        }
        const int64_t kicked = length + tour.Kick(random);
        const int64_t settled = kicked - tour.Descend();
        // Accepting an equal length lets the search drift across tours of the same cost and reach
        // gains beyond them. A longer result is undone, kick and descent together, which also
        // throws out any tour where the end node was left away from place 0.
        if (settled <= length) {
            length = settled;
            kept = tour.Raw();
        } else {
            tour.Restore(kept);
        }
    }
    tour.Restore(kept);
    return tour.Order();
}

} // namespace

// The order holds indices into places. An empty order or a single stop takes 0 seconds, and the
// leg home is added only when there is somewhere to come back from.
int64_t OrderSeconds(std::span<const RoutePlace> places, std::span<const int32_t> order, bool roundTrip,
                     TravelOptions options)
{
    int64_t total = 0;
    for (std::size_t k = 1; k < order.size(); ++k)
        total += Leg(places[static_cast<std::size_t>(order[k - 1])],
                     places[static_cast<std::size_t>(order[k])], options);
    if (roundTrip && order.size() > 1)
        total += Leg(places[static_cast<std::size_t>(order.back())],
                     places[static_cast<std::size_t>(order[0])], options);
    return total;
}

std::vector<int32_t> BestOrder(std::span<const RoutePlace> places, bool roundTrip, TravelOptions options,
                               BestOrderControl* control)
{
    std::vector<int32_t> given(places.size());
    std::iota(given.begin(), given.end(), 0);
    // The first place is fixed, so two places or fewer leave nothing to rearrange.
    if (places.size() <= 2)
        return given;
    std::vector<int32_t> order = places.size() <= static_cast<std::size_t>(kExactStops)
                                     ? ExactOrder(places, roundTrip, options)
                                     : HeuristicOrder(places, roundTrip, options, control);
    // Only a cancelled heuristic search gives an empty order. The exact search is not handed
    // control, so it neither stops early nor reports until it is done.
    if (order.empty())
        return order;
    if (control != nullptr)
        control->progress.store(1000, std::memory_order_relaxed);
    // The heuristic may end up worse than what the caller had, so the given order wins unless the
    // new one is strictly faster; a tie leaves the caller's order untouched.
    if (OrderSeconds(places, order, roundTrip, options) >= OrderSeconds(places, given, roundTrip, options))
        return given;
    return order;
}

std::vector<int32_t> ApproximateOrder(std::span<const RoutePlace> places, bool roundTrip,
                                      TravelOptions options, BestOrderControl* control)
{
    if (places.size() <= 2) {
        std::vector<int32_t> given(places.size());
        std::iota(given.begin(), given.end(), 0);
        return given;
    }
    // Uses the heuristic whatever the number of places and returns its order without comparing it
    // with the given one. An empty result means cancelled, and progress stays short of 1000.
    return HeuristicOrder(places, roundTrip, options, control);
}

std::vector<int32_t> ImproveOrder(std::span<const RoutePlace> places, bool roundTrip, TravelOptions options,
                                  std::vector<int32_t> start)
{
    if (places.size() <= 2)
        return start;
    Tour tour(places, roundTrip, options);
    // The start order must name each place once and, for an open trip, begin with place 0, which
    // puts the end node beside it. Without kicks this only settles into the nearest order that no
    // single move improves, which is much quicker than a full search.
    tour.Set(start);
    tour.QueueAll();
    tour.Descend();
    return tour.Order();
}
