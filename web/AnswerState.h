#pragma once

#include "platform/net/Transfer.h"

#include <cstdint>

// How an answer came back from the server: how its transfer ended, or
// Unreadable, which only the web layer can tell once it decodes what came.
enum class AnswerState : uint8_t
{
    // Complete and readable (framed or not).
    Whole = static_cast<uint8_t>(TransferEnd::Complete),
    // No answer, or one cut short: a fetched body is "Communication Error!".
    Unreachable = static_cast<uint8_t>(TransferEnd::Failed),
    // The user stopped the transfer.
    Cancelled = static_cast<uint8_t>(TransferEnd::Cancelled),
    // Refused: larger than the limit, as sent or once decoded.
    TooLarge = static_cast<uint8_t>(TransferEnd::TooLarge),
    // The server still has the answer the sent validators name: no body.
    NotModified = static_cast<uint8_t>(TransferEnd::NotModified),
    // Compressed data that is damaged or could not be decoded.
    Unreadable,
};

// A transfer's end as an answer's state.
constexpr AnswerState AnswerStateOf(TransferEnd end)
{
    return static_cast<AnswerState>(end);
}
