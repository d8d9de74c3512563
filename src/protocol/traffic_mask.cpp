#include "protocol/traffic_mask.h"

#include "protocol/frames.h"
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
            if (IsSecretKeyName(key)) {
                // The value stands between the first quote after the key and the last one before the
                // line end; a value without quotes is masked whole.
                std::size_t open = keyEnd;
                while (open < end && bytes[open] != '"')
                    ++open;
                std::size_t close = end;
                while (close > open + 1 && bytes[close - 1] != '"')
                    --close;
                const bool quoted = open < end && close > open + 1;
                const std::size_t from = quoted ? open + 1 : std::min(keyEnd + 1, end);
                const std::size_t to = quoted ? close - 1 : end;
                append(out, bytes, copied, from);
                appendMask(out);
                copied = std::max(from, to);
            }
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

std::vector<std::uint8_t> SecretTrafficMasker::Mask(TrafficDirection direction, std::string_view port,
                                                    Bytes bytes) {
    auto entry = secretAsked_.find(port);
    if (direction == TrafficDirection::Rx) {
        if (entry != secretAsked_.end() && entry->second)
            return {kMaskedSecret.begin(), kMaskedSecret.end()};
        return {bytes.begin(), bytes.end()};
    }
    bool asks = false;
    std::vector<std::uint8_t> masked = MaskWrittenSecrets(bytes, asks);
    if (entry == secretAsked_.end())
        secretAsked_.emplace(std::string(port), asks);
    else
        entry->second = asks;
    return masked;
}

} // namespace vorn
