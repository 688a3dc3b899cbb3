/*
 * product: the fixed names and numbers of Zelvane's uninstaller, each in one
 * place. Nothing here comes from the setup information; the registry path,
 * the names of the files the program looks for, the texts it shows and the
 * sizes of its buffers are the product's own and have always been these.
 *
 * Texts marked "as shipped" are shown exactly as earlier versions showed
 * them, misspellings included: users, support staff and scripts know them
 * by these words. Do not mend them.
 */
#ifndef ZLV_PRODUCT_H
#define ZLV_PRODUCT_H

/* The product's registry tree below HKEY_LOCAL_MACHINE; its key
 * Installation holds "ZLV Path", the installation directory. */
#define PRODUCT_REGISTRY_KEY   "Software\\Korvath\\Zelvane 1.0"
#define PRODUCT_REGISTRY_KEYW  L"Software\\Korvath\\Zelvane 1.0"
#define INSTALLATION_KEY_NAME  "Installation"
#define INSTALLATION_KEY_NAMEW L"Installation"
#define INSTALL_DIR_VALUE      "ZLV Path"
#define INSTALL_DIR_VALUEW     L"ZLV Path"

/* In the start directory: the setup information and the registration tool,
 * each appended to the directory as it stands. */
#define SETUP_INFO_FILE        "\\zlsetup.inf"
#define SETUP_INFO_FILE_NAMEW  L"zlsetup.inf"
#define REGISTRATION_TOOL_FILE "\\regsvr32.exe"
/* Unregister, silently: one blank at each seam. */
#define UNREGISTER_OPTIONS " /u /s "
/* The one control that keeps its registration, compared byte for byte. */
#define EXCLUDED_CONTROL "ZLVRMWRK\\bin\\VSVIEW32.ocx"
/* The destination keywords of a file entry, compared byte for byte; any
 * other destination is a subdirectory of the installation directory. */
#define WINDIR_KEYWORD    "WINDIR"    /* the Windows directory */
#define WINSYSDIR_KEYWORD "WINSYSDIR" /* the system directory */
/* In the installation directory, deleted untraced. */
#define TRACE_FILE_NAME "\\zlvtrace.trc"
/* Shared libraries other programs load from the system directory: never
 * deleted from there. */
#define PROTECTED_LIBRARIESW L"odbcjt32.dll", L"msvcrt.dll", L"mfc40.dll"

/* The mark the dialog stores on each installed component; the removal reads it back. */
#define INSTALLED_MARK 99

/* The windows, as shipped. */
#define MAIN_WINDOW_CLASS "Main"
#define MAIN_WINDOW_TITLE "ZlV-Uninstall"
#define MAIN_WINDOW_ICON  "spintesticon" /* the resources hold no such icon */
#define MAIN_WINDOW_MENU  "Menu"         /* nor such a menu */

/* The texts below are written in code page 1252, whatever the machine's
 * ANSI code page: the program hands them to the system in UTF-16. */
#define PRODUCT_TEXT_CODE_PAGE 1252

/* The message boxes, as shipped. "\xB4" is the acute accent of code page
 * 1252, not an apostrophe. */
#define BOX_CAPTION        "ERROR"
#define BOX_SETUP_INFO     "Internal Error please contact the support"
#define BOX_INSTALLATION   "Can\xB4t find installationinformation."
#define BOX_REGISTER_CLASS "WinMain(): RegisterClass() failed"

/* Buffer sizes, terminator included. */
#define CB_START_DIR    256 /* the start directory */
#define CB_INSTALL_DIR  255 /* the installation directory, as "ZLV Path" may hold it */
#define CB_LOOKUP_PATH  256 /* a registry path the dialog looks up */
#define CB_LIST_ENTRY   512 /* a line of the dialog's list */
#define CB_FILE_PATH    260 /* a file to unregister or delete */
#define CB_TOOL_PATH    256 /* the registration tool */
#define CB_COMMAND_LINE 256 /* the registration tool's command line */
#define CB_DIR_PATH     256 /* a directory the subdirectory removal walks */
#define CB_CHILD_PATH   260 /* a subdirectory it removes */
#define CB_KEY_PATH     512 /* a registry key path */

/* Time limits. The tool's files are deleted next, so it must have finished
 * with each one; a tool that hangs still must not hold up the removal for
 * ever. Ended, it and what it started must let go of the file. */
#define TOOL_WAIT_MS     60000
#define TOOL_END_WAIT_MS 5000
/* What the dialog shows while the removal runs: the stage below the list,
 * and why the session should not end now. */
#define STAGE_TEXT_UNREGISTER "Unregistering the controls..."
#define STAGE_TEXT_FILES      "Deleting the files..."
#define STAGE_TEXT_FOLDERS    "Removing the empty folders..."
#define STAGE_TEXT_TREE       "Deleting the registry tree..."
#define SHUTDOWN_BLOCK_REASON "Zelvane is being removed. Ending the session now leaves part of it in place."
/* How often the dialog shows how far the run is, in milliseconds. */
#define PROGRESS_EVERY_MS 50

#endif
