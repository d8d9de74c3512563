#pragma once
// What every exchange of the control protocol works with: the printer link (current SDK object,
// CurrentPortString, LastResult, the clock for the fixed waits), where messages go and where their
// texts come from, and the ANSI code page keys and values are sent in.

#include "device/printer_link.h"
#include "platform/prompter.h"
#include "platform/text_source.h"

namespace vorn {

/// The code page used when the application has not set one.
inline constexpr int kDefaultAnsiCodePage = 1252;

struct ProtocolContext {
    PrinterLink& link;
    Prompter& prompter;
    const TextSource& texts;
    /// Windows code-page number of the ANSI code page of the system language.
    int codePage = kDefaultAnsiCodePage;
};

} // namespace vorn
