#include "protocol/traffic_mask.h"

#include "protocol/fixed_commands.h"
#include "protocol/frames.h"
#include "protocol/param_block.h"
#include "protocol/secret_keys.h"

#include <algorithm>

namespace vorn {
namespace {

using Bytes = std::span<const std::uint8_t>;

bool startsWith(Bytes bytes, std::size_t at, std::string_view text) {
    return at + text.size() <= bytes.size() &&
           std::equal(text.begin(), text.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                      [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

std::size_t findPrefix(Bytes bytes, std::size_t from) {
    for (std::size_t i = from; i + kFramePrefix.size() <= bytes.size(); ++i)
        if (startsWith(bytes, i, kFramePrefix))
            return i;
    return bytes.size();
}

/// The key of a text frame starting at `at` (after the verb and its space): quoted or up to a blank
/// or the line end. `end` gets the position after it.
std::string keyAt(Bytes bytes, std::size_t at, std::size_t& end) {
    std::string key;
    std::size_t i = at;
    if (i < bytes.size() && bytes[i] == '"') {
        for (++i; i < bytes.size() && bytes[i] != '"' && bytes[i] != '\r' && bytes[i] != '\n'; ++i)
            key.push_back(static_cast<char>(bytes[i]));
        if (i < bytes.size() && bytes[i] == '"')
            ++i;
    } else {
        for (; i < bytes.size() && bytes[i] != ' ' && bytes[i] != '\r' && bytes[i] != '\n'; ++i)
            key.push_back(static_cast<char>(bytes[i]));
    }
    end = i;
    return key;
}

std::size_t lineEnd(Bytes bytes, std::size_t from) {
    for (std::size_t i = from; i + 1 < bytes.size(); ++i)
        if (bytes[i] == '\r' && bytes[i + 1] == '\n')
            return i;
    return bytes.size();
}

void append(std::vector<std::uint8_t>& out, Bytes bytes, std::size_t from, std::size_t to) {
    out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(from),
               bytes.begin() + static_cast<std::ptrdiff_t>(to));
}

void appendMask(std::vector<std::uint8_t>& out) {
    out.insert(out.end(), kMaskedSecret.begin(), kMaskedSecret.end());
}

/// Masks the value of a text frame: what stands between the first quote at or after `from` and the
/// last quote before `end` (the line end), or, without quotes, everything after `from`'s blank.
void maskValue(std::vector<std::uint8_t>& out, Bytes bytes, std::size_t& copied, std::size_t from,
               std::size_t end) {
    std::size_t open = from;
    while (open < end && bytes[open] != '"')
        ++open;
    std::size_t close = end;
    while (close > open + 1 && bytes[close - 1] != '"')
        --close;
    const bool quoted = open < end && close > open + 1;
    const std::size_t first = quoted ? open + 1 : std::min(from + 1, end);
    const std::size_t last = quoted ? close - 1 : end;
    append(out, bytes, copied, first);
    appendMask(out);
    copied = std::max(first, last);
}

/// The argument of a do frame whose key ends at `keyEnd`: a first quoted word followed by a second
/// quoted word (do KEY "ARGUMENT" "VALUE"); "" when there is none. `argumentEnd` gets the position
/// after its closing quote.
std::string doArgument(Bytes bytes, std::size_t keyEnd, std::size_t end, std::size_t& argumentEnd) {
    argumentEnd = keyEnd;
    if (keyEnd + 1 >= end || bytes[keyEnd] != ' ' || bytes[keyEnd + 1] != '"')
        return {};
    std::size_t close = keyEnd + 2;
    while (close < end && bytes[close] != '"')
        ++close;
    if (close + 2 >= end || bytes[close + 1] != ' ' || bytes[close + 2] != '"')
        return {};
    argumentEnd = close + 1;
    return {bytes.begin() + static_cast<std::ptrdiff_t>(keyEnd + 2),
            bytes.begin() + static_cast<std::ptrdiff_t>(close)};
}

} // namespace

std::vector<std::uint8_t> MaskWrittenSecrets(Bytes bytes, bool& asksSecret) {
    asksSecret = false;
    std::vector<std::uint8_t> out;
    out.reserve(bytes.size());
    std::size_t copied = 0;
    std::size_t at = findPrefix(bytes, 0);
    while (at < bytes.size()) {
        const std::size_t verb = at + kFramePrefix.size();
        std::size_t next = verb;
        if (startsWith(bytes, verb, "setval ")) {
            std::size_t keyEnd = 0;
            const std::string key = keyAt(bytes, verb + 7, keyEnd);
            const std::size_t end = lineEnd(bytes, keyEnd);
            if (IsSecretTextFrame(key, {}))
                maskValue(out, bytes, copied, keyEnd, end);
            next = end;
        } else if (startsWith(bytes, verb, "do ")) {
            std::size_t keyEnd = 0;
            const std::string key = keyAt(bytes, verb + 3, keyEnd);
            const std::size_t end = lineEnd(bytes, keyEnd);
            std::size_t argumentEnd = keyEnd;
            const std::string argument = doArgument(bytes, keyEnd, end, argumentEnd);
            // A secret key masks everything after it: a value holding `" "` cannot be told from an
            // argument and a value. A secret argument masks the value after it.
            if (IsSecretTextFrame(key, {}))
                maskValue(out, bytes, copied, keyEnd, end);
            else if (IsSecretTextFrame(key, argument))
                maskValue(out, bytes, copied, argumentEnd, end);
            next = end;
        } else if (startsWith(bytes, verb, "getval ")) {
            std::size_t keyEnd = 0;
            if (IsSecretKeyName(keyAt(bytes, verb + 7, keyEnd)))
                asksSecret = true;
            next = keyEnd;
        } else if (startsWith(bytes, verb, std::string(kSetKeyVerb) + "\r\n") ||
                   startsWith(bytes, verb, std::string(kGetKeyVerb) + "\r\n")) {
            const bool set = startsWith(bytes, verb, kSetKeyVerb);
            const std::size_t header = at + kKeyFrameHeaderSize;
            if (header <= bytes.size()) {
                const auto number = static_cast<std::uint16_t>(bytes[header - 3] | (bytes[header - 2] << 8));
                const std::size_t length = bytes[header - 1];
                if (IsSecretKeyNumber(number)) {
                    if (set) {
                        const std::size_t to = std::min(bytes.size(), header + length);
                        append(out, bytes, copied, header);
                        appendMask(out);
                        copied = to;
                    } else {
                        asksSecret = true;
                    }
                }
                next = set ? std::min(bytes.size(), header + length) : header;
            } else {
                next = bytes.size();
            }
        }
        at = findPrefix(bytes, std::max(next, verb));
    }
    append(out, bytes, copied, bytes.size());
    return out;
}

namespace {

/// The first block write header at or after `from` ("ZZZCW " or 12 63): the position after it, or
/// npos. One pass, so a long write with many headers costs no more than one without.
std::size_t blockHeaderEnd(Bytes bytes, std::size_t from) {
    for (std::size_t i = from; i < bytes.size(); ++i)
        for (Bytes header : {Bytes(kWriteParamBlockTspl), Bytes(kWriteParamBlockOther)})
            if (bytes[i] == header[0] && i + header.size() <= bytes.size() &&
                std::equal(header.begin(), header.end(), bytes.begin() + static_cast<std::ptrdiff_t>(i)))
                return i + header.size();
    return std::string::npos;
}

bool endsWith(Bytes bytes, Bytes tail) {
    return bytes.size() >= tail.size() &&
           std::equal(tail.begin(), tail.end(), bytes.end() - static_cast<std::ptrdiff_t>(tail.size()));
}

} // namespace

std::vector<std::uint8_t> SecretTrafficMasker::Mask(TrafficDirection direction, std::string_view port,
                                                    Bytes bytes) {
    auto entry = ports_.find(port);
    if (entry == ports_.end())
        entry = ports_.emplace(std::string(port), PortState{}).first;
    PortState& state = entry->second;

    if (direction == TrafficDirection::Rx) {
        if (state.secretAsked)
            return {kMaskedSecret.begin(), kMaskedSecret.end()};
        std::vector<std::uint8_t> out(bytes.begin(), bytes.end());
        if (state.blockReplyAt < kParamBlockSize) {
            // The block may come in more than one read: count where each piece starts.
            MaskParamBlockSecrets(out, state.blockReplyAt);
            state.blockReplyAt = std::min(kParamBlockSize, state.blockReplyAt + out.size());
        }
        return out;
    }

    std::vector<std::uint8_t> out;
    out.reserve(bytes.size());
    bool asks = false;
    bool endsInBlock = false;
    std::size_t pos = 0;
    auto appendBlock = [&](std::size_t count) {
        const std::size_t first = out.size();
        append(out, bytes, pos, pos + count);
        MaskParamBlockSecrets(std::span(out).subspan(first), state.blockWriteAt);
        state.blockWriteAt += count;
        pos += count;
        endsInBlock = true;
    };
    // The block follows its header, in the same write or (as the product sends it) in the next one.
    if (state.blockWriteAt < kParamBlockSize)
        appendBlock(std::min(bytes.size(), kParamBlockSize - state.blockWriteAt));
    while (pos < bytes.size()) {
        const std::size_t headerEnd = blockHeaderEnd(bytes, pos);
        const std::size_t framesEnd = std::min(headerEnd, bytes.size());
        bool pieceAsks = false;
        const auto frames = MaskWrittenSecrets(bytes.subspan(pos, framesEnd - pos), pieceAsks);
        out.insert(out.end(), frames.begin(), frames.end());
        asks = asks || pieceAsks;
        pos = framesEnd;
        endsInBlock = false;
        if (headerEnd == std::string::npos)
            break;
        state.blockWriteAt = 0;
        appendBlock(std::min(bytes.size() - pos, kParamBlockSize));
    }
    state.secretAsked = asks;
    // A write that ends with the block read command is answered by the block.
    const bool asksBlock =
        !endsInBlock && (endsWith(bytes, kReadParamBlockTspl) || endsWith(bytes, kReadParamBlockOther));
    state.blockReplyAt = asksBlock ? 0 : kParamBlockSize;
    return out;
}

} // namespace vorn
