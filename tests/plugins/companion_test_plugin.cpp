// A companion library for tests: it exports the entries of vorn/companion.h, records every call as a
// line of text, and answers from replies the test sets through the VornTestPlugin_* functions (which
// the test reaches by opening the same library with dlopen: the process gets the same instance).
//
// Built three times: PrtDll/libPrtLangDll.so and PrtDll/libPrtCommandsDll.so with every entry, and a
// partial pair in PrtDllPartial/ that lacks the reading entries, so the program's "entry missing,
// call skipped" path runs against a real library too.

#include "app/utf16_text.h"
#include "vorn/companion.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace {

// Every exported entry takes this lock first, and the helpers below expect it to be held already.
// A std::mutex cannot be locked twice by one thread, so a helper that locked it as well would hang
// the first call.
std::mutex stateMutex;

// All that a test can set or read back. Reset replaces the whole object, so a new field needs only
// a default value here to be cleared with the rest.
struct State {
    std::string calls;
    // A copy for VornTestPlugin_Calls to hand out. A pointer into `calls` itself could dangle as
    // soon as the next recorded line made that string grow.
    std::string callsSnapshot;
    // The key is either "section/key" or the bare key; LangReadIni tries them in that order.
    std::map<std::string, std::string> texts;
    std::map<std::string, std::string> nameTransforms;
    std::map<std::string, std::string> mapTransforms;
    std::map<std::string, int> permissions;
    bool overflow = false;
};

// It has internal linkage, so each built library holds a State of its own: replies set in the
// language library are not seen by the commands library. The object is built on first use,
// whichever entry comes first.
State& state() {
    static State s;
    return s;
}

// A null pointer shows up in the record as "<null>", which a test can tell from an empty text.
std::string toUtf8(const char16_t* text, std::size_t limit = VORN_COMPANION_TEXT_CHARS) {
    return text ? vorn::Utf16ToUtf8(text, limit) : std::string("<null>");
}

// Writes `text` into a buffer of `size` characters, terminated, unless the test asked for an
// overflowing library, which fills the whole buffer and leaves no terminator.
[[maybe_unused]] void fromUtf8(const std::string& text, char16_t* out, std::size_t size) {
    // The overflow mode ignores `text` and writes all `size` places, so a caller that looks for
    // the terminator has to stop at the size of its own buffer.
    if (state().overflow) {
        for (std::size_t i = 0; i < size; ++i)
            out[i] = u'X';
        return;
    }
    std::u16string wide = vorn::Utf8ToUtf16(text);
    // `size` must be at least 1, because one place is kept for the terminator. With size 4 and
    // "ABCDE", 5 + 1 is more than 4, so the text is cut to 3 characters and the 0 goes to index 3.
    if (wide.size() + 1 > size)
        wide.resize(size - 1);
    std::copy(wide.begin(), wide.end(), out);
    out[wide.size()] = 0;
}

// The line break closes every line, the last one too, so tests can match whole lines at the start
// or the end of the record.
void record(const std::string& line) {
    state().calls += line;
    state().calls += '\n';
}

#ifndef VORN_TEST_PLUGIN_PARTIAL
// The call is recorded before the lookup, so a name without a reply is seen by the test as well.
// In that case the result is 0 and `output` is left as it was; on a hit the reply is written and
// the result is 1. The name must match in full, case included.
uint8_t transform(const char* entry, const std::map<std::string, std::string>& table, VornChar16* input,
                  VornChar16* output) {
    const std::string name = toUtf8(input);
    record(std::string(entry) + "(" + name + ")");
    auto it = table.find(name);
    if (it == table.end())
        return 0;
    fromUtf8(it->second, output, VORN_COMPANION_TEXT_CHARS);
    return 1;
}
#endif

} // namespace

extern "C" {

// ---- test control ------------------------------------------------------------------------------

VORN_COMPANION_API void VornTestPlugin_Reset(void) {
    std::lock_guard lock(stateMutex);
    // Clears the recorded calls, the replies and the overflow mode together. The snapshot goes
    // too, so a pointer taken from VornTestPlugin_Calls before this must not be read afterwards.
    state() = State{};
}

VORN_COMPANION_API void VornTestPlugin_SetText(const char* key, const char* text) {
    std::lock_guard lock(stateMutex);
    // A second text for the same key replaces the first. Neither pointer may be null, since both
    // are turned into std::string.
    state().texts[key] = text;
}

VORN_COMPANION_API void VornTestPlugin_SetNameTransform(const char* from, const char* to) {
    std::lock_guard lock(stateMutex);
    state().nameTransforms[from] = to;
}

VORN_COMPANION_API void VornTestPlugin_SetMapTransform(const char* from, const char* to) {
    std::lock_guard lock(stateMutex);
    state().mapTransforms[from] = to;
}

VORN_COMPANION_API void VornTestPlugin_SetPermission(const char* number, int value) {
    std::lock_guard lock(stateMutex);
    state().permissions[number] = value;
}

VORN_COMPANION_API void VornTestPlugin_SetOverflow(int on) {
    std::lock_guard lock(stateMutex);
    state().overflow = on != 0;
}

/// Every call so far, one line each; the pointer stays valid until the next call of this function.
VORN_COMPANION_API const char* VornTestPlugin_Calls(void) {
    std::lock_guard lock(stateMutex);
    state().callsSnapshot = state().calls;
    return state().callsSnapshot.c_str();
}

// ---- language library --------------------------------------------------------------------------

VORN_COMPANION_API void LangInit(void) {
    std::lock_guard lock(stateMutex);
    record("LangInit");
}

VORN_COMPANION_API void LangUnInit(void) {
    std::lock_guard lock(stateMutex);
    record("LangUnInit");
}

VORN_COMPANION_API void LangSetLanguageID(const VornChar16* lcid) {
    std::lock_guard lock(stateMutex);
    record("LangSetLanguageID(" + toUtf8(lcid) + ")");
}

VORN_COMPANION_API void LangSetLanguageFN_FullName(const VornChar16* fullPath) {
    std::lock_guard lock(stateMutex);
    // Paths get a limit of 4096 characters in place of the default, here and in the folder and log
    // file entries below.
    record("LangSetLanguageFN_FullName(" + toUtf8(fullPath, 4096) + ")");
}

#ifndef VORN_TEST_PLUGIN_PARTIAL
VORN_COMPANION_API void LangReadIni(const VornChar16* fileName, const VornChar16* section, VornChar16* key,
                                    VornChar16* output, int32_t outputSize) {
    std::lock_guard lock(stateMutex);
    const std::string k = toUtf8(key);
    record("LangReadIni(" + toUtf8(fileName) + "," + toUtf8(section) + "," + k + "," +
           std::to_string(outputSize) + ")");
    // A text set for one section wins over one set for the bare key. For section "1042" and key
    // "_OK" the lookup tries "1042/_OK", then "_OK".
    auto it = state().texts.find(toUtf8(section) + "/" + k);
    if (it == state().texts.end())
        it = state().texts.find(k);
    // A key without a reply gives an empty text, not an untouched buffer. `outputSize` must be
    // positive: a negative value would become a huge size in the cast.
    fromUtf8(it == state().texts.end() ? std::string() : it->second, output,
             static_cast<std::size_t>(outputSize));
}
#endif

// ---- commands library --------------------------------------------------------------------------

VORN_COMPANION_API void CmdsInit(void) {
    std::lock_guard lock(stateMutex);
    record("CmdsInit");
}

VORN_COMPANION_API void CmdsUnInit(void) {
    std::lock_guard lock(stateMutex);
    record("CmdsUnInit");
}

VORN_COMPANION_API void Cmds_SetIsDebug(int32_t isDebug) {
    std::lock_guard lock(stateMutex);
    record("Cmds_SetIsDebug(" + std::to_string(isDebug) + ")");
}

VORN_COMPANION_API void Cmds_SetBaseDbgPath(const VornChar16* folder) {
    std::lock_guard lock(stateMutex);
    record("Cmds_SetBaseDbgPath(" + toUtf8(folder, 4096) + ")");
}

VORN_COMPANION_API void Cmds_SetLogFile(const VornChar16* path) {
    std::lock_guard lock(stateMutex);
    record("Cmds_SetLogFile(" + toUtf8(path, 4096) + ")");
}

VORN_COMPANION_API void Cmds_SetToolType(const VornChar16* toolType) {
    std::lock_guard lock(stateMutex);
    record("Cmds_SetToolType(" + toUtf8(toolType) + ")");
}

VORN_COMPANION_API void Cmds_SetOemCo(const VornChar16* oemCo) {
    std::lock_guard lock(stateMutex);
    record("Cmds_SetOemCo(" + toUtf8(oemCo) + ")");
}

VORN_COMPANION_API void Cmds_TrySetAppToReady(void) {
    std::lock_guard lock(stateMutex);
    record("Cmds_TrySetAppToReady");
}

VORN_COMPANION_API int32_t Cmds_GetAppIsReady(void) {
    std::lock_guard lock(stateMutex);
    record("Cmds_GetAppIsReady");
    // The answer is 1 whether or not Cmds_TrySetAppToReady was called before.
    return 1;
}

VORN_COMPANION_API void Cmds_SetPrinterDefName(const VornChar16* listedModel) {
    std::lock_guard lock(stateMutex);
    record("Cmds_SetPrinterDefName(" + toUtf8(listedModel) + ")");
}

VORN_COMPANION_API void Cmds_SetPrinterBasName(const VornChar16* currentModel) {
    std::lock_guard lock(stateMutex);
    record("Cmds_SetPrinterBasName(" + toUtf8(currentModel) + ")");
}

VORN_COMPANION_API void Cmds_DoAfterInitPara_SetPermission(void) {
    std::lock_guard lock(stateMutex);
    record("Cmds_DoAfterInitPara_SetPermission");
}

#ifndef VORN_TEST_PLUGIN_PARTIAL

VORN_COMPANION_API uint8_t Cmds_TransformPrtName(VornChar16* input, VornChar16* output) {
    std::lock_guard lock(stateMutex);
    // Names and map models have separate tables, so the same input can get a different answer from
    // each of the two entries.
    return transform("Cmds_TransformPrtName", state().nameTransforms, input, output);
}

VORN_COMPANION_API uint8_t Cmds_TransformPrtMapModel(VornChar16* input, VornChar16* output) {
    std::lock_guard lock(stateMutex);
    return transform("Cmds_TransformPrtMapModel", state().mapTransforms, input, output);
}

VORN_COMPANION_API int32_t Cmds_GetPermissionByNo(VornChar16* number, uint8_t* outByte, VornChar16* outText) {
    std::lock_guard lock(stateMutex);
    const std::string no = toUtf8(number);
    record("Cmds_GetPermissionByNo(" + no + ")");
    auto it = state().permissions.find(no);
    // A number the test did not set has permission 0. The value leaves in three forms, and only
    // the byte can lose part of it: 300 gives 44 in `outByte`, "300" in `outText` and 300 as the
    // result.
    const int value = it == state().permissions.end() ? 0 : it->second;
    *outByte = static_cast<uint8_t>(value);
    fromUtf8(std::to_string(value), outText, VORN_COMPANION_TEXT_CHARS);
    return value;
}
#endif

} // extern "C"
