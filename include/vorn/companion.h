/*
 * Entry points of the two optional companion libraries that Vorn Utility loads from its PrtDll/
 * folder at start-up:
 *
 *   PrtDll/libPrtLangDll.so      the language library (texts of extra languages, its own wording)
 *   PrtDll/libPrtCommandsDll.so  the commands library (name transforms, permissions, log settings)
 *
 * Both are optional, and so is every entry: the program looks each name up with dlsym and skips a
 * call whose entry is missing. A library exports the entries below with C linkage under exactly these
 * names.
 *
 * Texts are zero-terminated UTF-16 strings (char16_t, native byte order). Buffers that the program
 * hands in for the library to read from or write into hold VORN_COMPANION_TEXT_CHARS characters; the
 * program always allocates one more character and terminates it itself, so a library that fills a
 * buffer to the brim cannot make the program read past its end. A library must not keep any pointer
 * it is given beyond the call.
 */
#ifndef VORN_COMPANION_H
#define VORN_COMPANION_H

#include <stdint.h>

#ifdef __cplusplus
typedef char16_t VornChar16;
extern "C" {
#else
#include <uchar.h>
typedef char16_t VornChar16;
#endif

/* A library marks its entries with this so they stay visible even when it is built with
 * -fvisibility=hidden. The program itself never calls these prototypes directly: it looks the
 * names up at run time and calls through pointers of exactly these types. */
#define VORN_COMPANION_API __attribute__((visibility("default")))

/* Size, in characters, of every text buffer passed to a companion library (key, name, output). */
#define VORN_COMPANION_TEXT_CHARS 255

/* File names inside the PrtDll/ folder beside the program. */
#define VORN_LANGUAGE_LIBRARY_FILE "libPrtLangDll.so"
#define VORN_COMMANDS_LIBRARY_FILE "libPrtCommandsDll.so"

/* ---- Language library ("LangInit" ... "LangReadIni") ---------------------------------------- */

/* Called once right after the library is loaded. */
VORN_COMPANION_API void LangInit(void);
/* Called once before the library is unloaded. */
VORN_COMPANION_API void LangUnInit(void);
/* The interface language as a decimal LCID text, e.g. u"2052"; at start-up and on every change. */
VORN_COMPANION_API void LangSetLanguageID(const VornChar16* lcid);
/* Full path of the language file in use; only called when that file exists. */
VORN_COMPANION_API void LangSetLanguageFN_FullName(const VornChar16* fullPath);
/* Text of `key` (a VORN_COMPANION_TEXT_CHARS buffer) in `section` of the language file `fileName`;
 * the library leaves the zero-terminated text in `output`, a buffer of `outputSize` characters. */
VORN_COMPANION_API void LangReadIni(const VornChar16* fileName, const VornChar16* section, VornChar16* key,
                                    VornChar16* output, int32_t outputSize);

/* ---- Commands library ("CmdsInit" ... "Cmds_GetPermissionByNo") -------------------------------- */

VORN_COMPANION_API void CmdsInit(void);
VORN_COMPANION_API void CmdsUnInit(void);
/* Developer diagnostics mode: 1 on, 0 off. */
VORN_COMPANION_API void Cmds_SetIsDebug(int32_t isDebug);
/* Folder of the diagnostic log (ends with '/'). */
VORN_COMPANION_API void Cmds_SetBaseDbgPath(const VornChar16* folder);
/* Path of today's diagnostic log file. */
VORN_COMPANION_API void Cmds_SetLogFile(const VornChar16* path);
/* Tool type, "Label" or "Mobile". */
VORN_COMPANION_API void Cmds_SetToolType(const VornChar16* toolType);
/* Edition key ("OemCo"), possibly empty. */
VORN_COMPANION_API void Cmds_SetOemCo(const VornChar16* oemCo);
VORN_COMPANION_API void Cmds_TrySetAppToReady(void);
/* The program calls it right after Cmds_TrySetAppToReady and does not use the result. */
VORN_COMPANION_API int32_t Cmds_GetAppIsReady(void);
/* Model name as the printer list holds it. */
VORN_COMPANION_API void Cmds_SetPrinterDefName(const VornChar16* listedModel);
/* Effective model name after name resolution. */
VORN_COMPANION_API void Cmds_SetPrinterBasName(const VornChar16* currentModel);
/* Called on every printer selection after the two names above. */
VORN_COMPANION_API void Cmds_DoAfterInitPara_SetPermission(void);
/* Model name in `input`; returns non-zero when `output` holds a replacement name. */
VORN_COMPANION_API uint8_t Cmds_TransformPrtName(VornChar16* input, VornChar16* output);
/* SDK model name in `input`; returns non-zero when `output` holds a replacement name. */
VORN_COMPANION_API uint8_t Cmds_TransformPrtMapModel(VornChar16* input, VornChar16* output);
/* Permission number as ten-digit text in `number`; returns the permission value. `outByte` and
 * `outText` may be filled by the library; the program does not use them. */
VORN_COMPANION_API int32_t Cmds_GetPermissionByNo(VornChar16* number, uint8_t* outByte, VornChar16* outText);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* VORN_COMPANION_H */
