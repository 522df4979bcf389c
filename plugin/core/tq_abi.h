#pragma once

/*
 * The boundary between a Tessary host and an Ombrexa plug-in library
 * (Ombrexa.tqp at design time, Ombrexa.tqr at run time), for Linux.
 *
 * Both sides use the platform's C calling convention; the entry points are
 * exported by name with C linkage. This header is plain C so that hosts
 * written in other languages can be bound to it.
 *
 * Texts: every text that crosses the boundary is NUL-terminated UTF-8.
 * - A text passed as `const char*` stays owned by the caller and is valid
 *   only during the call.
 * - A text block (`char*` stored into a slot) is allocated with malloc (or
 *   tqAllocText); the side that receives a block frees it with free (or
 *   tqFreeText). A slot is a `char*` variable that holds a block or null.
 *
 * Nothing a plug-in does lets a C++ exception reach the host: every entry
 * point catches and reports. All calls happen on the host's user-interface
 * thread.
 */

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- host callbacks, as the plug-in calls them --------------------------- */

/* One category header (id 0) or one action. `kinds` holds `kindCount` bytes
 * (the parameter kinds: 1 text, 3 number, 5 file, 6 variable, 8 host object;
 * a category header passes one 0 byte); `paramCount` is the number of the
 * action's parameters (0 for a header). */
typedef void (*TqRegisterActionFn)(int id, const char* name, const char* hint,
    const unsigned char* kinds, int kindCount, int paramCount);

/* Handed over by tqRegisterPlugIn and never called. */
typedef void (*TqReservedFn)(void);

/* Stores the value of variable `name` into `*valueSlot` as a text block, or
 * null when the host has no such variable. The plug-in frees the block. */
typedef void (*TqGetVariableFn)(const char* name, char** valueSlot);

/* Creates or overwrites variable `name`. */
typedef void (*TqSetVariableFn)(const char* name, const char* value);

/* Runs one script line (for example: GoSub "Ombix_OnError") before returning. */
typedef void (*TqRunScriptFn)(const char* line);

/* Numbered query `code`. On entry `*slot` holds the input text block or null;
 * an answering host frees that block and stores its answer block (or null)
 * into the slot. Returns true when the host answered. The plug-in frees
 * whatever block is in the slot afterwards. */
typedef bool (*TqQueryFn)(int code, char** slot);

/* Handed over by tqRegisterStreamAccess and never called. */
typedef void (*TqStreamAccessFn)(void);

/* ---- entry points --------------------------------------------------------- */

/* Keeps the host's main window (its native window id, 0 for none) and fills
 * the three slots with the plug-in's title, publisher line and hint; blocks
 * already in the slots are freed first. */
void tqInitPlugIn(uintptr_t hostWindow, char** titleSlot, char** publisherSlot, char** hintSlot);

/* Keeps the four callbacks, then registers the categories and actions
 * (101 calls of `registerAction`). */
void tqRegisterPlugIn(TqRegisterActionFn registerAction, TqReservedFn reserved,
    TqGetVariableFn getVariable, TqSetVariableFn setVariable);

void tqRegisterScriptProcessor(TqRunScriptFn runScript);
void tqRegisterInterfaceAccess(TqQueryFn query);
void tqRegisterStreamAccess(TqStreamAccessFn streamAccess);

/* Runs action `id` with `paramCount` parameter texts. A parameter beyond
 * `paramCount`, or a null pointer, reads as an empty text, so a short array
 * is never read past its end. False only when an error escaped the action's
 * own handling; the error has been reported either way. */
bool tqExecAction(int id, const char* const* params, int paramCount);

/* Design-time library only: edits the `paramCount` parameter slots of action
 * `id`; true when the author confirmed, the slots then hold the new texts. */
bool tqEditAction(int id, char** paramSlots, int paramCount);

/* Code 1: errors are shown again; code 2: the publication closes (every
 * database is closed). Other codes are ignored. */
void tqMessage(int code);

/* Design-time library only: shows the about box. */
void tqAbout(void);

/* A text block holding a copy of `text` (an empty text for null), for hosts
 * that cannot call malloc themselves; null only when memory runs out. */
char* tqAllocText(const char* text);

/* Frees a text block received from the plug-in; null is ignored. */
void tqFreeText(char* block);

/* Numbered queries. */
enum TqHostQueryCode {
    TQ_QUERY_SUBROUTINE_NAMES = 5,
    TQ_QUERY_HOST_VERSION = 6,
    TQ_QUERY_OBJECT_WINDOW = 7,
    TQ_QUERY_PICK_OBJECT = 8,
    TQ_QUERY_SHOW_ERROR = 9,
    TQ_QUERY_PICK_COLOR = 10,
    TQ_QUERY_PAGE_IMAGE = 11,
    TQ_QUERY_PUBLICATION_FILE = 12,
    TQ_QUERY_PICK_VARIABLE = 14,
    TQ_QUERY_FILE_OPTIONS = 16
};

/* tqMessage codes. */
enum TqMessageCode { TQ_MESSAGE_SHOW_ERRORS = 1, TQ_MESSAGE_CLOSE = 2 };

/* Function pointer types of the entry points, for hosts that load the
 * library at run time. */
typedef void (*TqInitPlugInFn)(uintptr_t, char**, char**, char**);
typedef void (*TqRegisterPlugInFn)(
    TqRegisterActionFn, TqReservedFn, TqGetVariableFn, TqSetVariableFn);
typedef void (*TqRegisterScriptProcessorFn)(TqRunScriptFn);
typedef void (*TqRegisterInterfaceAccessFn)(TqQueryFn);
typedef void (*TqRegisterStreamAccessFn)(TqStreamAccessFn);
typedef bool (*TqExecActionFn)(int, const char* const*, int);
typedef bool (*TqEditActionFn)(int, char**, int);
typedef void (*TqMessageFn)(int);
typedef void (*TqAboutFn)(void);
typedef char* (*TqAllocTextFn)(const char*);
typedef void (*TqFreeTextFn)(char*);

#ifdef __cplusplus
} /* extern "C" */
#endif
