/* The one header the installer's logic includes: OS/2 types, constants and
   operations of our OS/2 personality on Linux. Names and values are the
   system's; the declarations are ours. Everything declared here is
   implemented under platform/ (cp, crt, cmd, prf, wps, pm). */
#ifndef OS2_H
#define OS2_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Basic types (32-bit OS/2 widths) ---- */
typedef unsigned char BYTE, UCHAR, *PBYTE, *PUCHAR;
typedef char CHAR, *PCHAR, *PCH, *PSZ;
typedef const char *PCSZ;
typedef unsigned short USHORT, *PUSHORT;
typedef short SHORT, *PSHORT;
typedef uint32_t ULONG, *PULONG;
typedef int32_t LONG, *PLONG;
typedef uint32_t BOOL, *PBOOL;
typedef void VOID, *PVOID, **PPVOID;
typedef ULONG APIRET;

typedef ULONG LHANDLE;
typedef LHANDLE HWND, *PHWND;
typedef LHANDLE HAB;
typedef LHANDLE HMQ;
typedef LHANDLE HMODULE;
typedef LHANDLE HOBJECT;
typedef LHANDLE HINI;
typedef ULONG HDIR, *PHDIR;

/* Message parameters and results are pointer-sized so that a pointer fits. */
typedef void *MPARAM;
typedef void *MRESULT;
typedef MRESULT (*PFNWP)(HWND, ULONG, MPARAM, MPARAM);

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
#define NULLHANDLE ((LHANDLE)0)

/* ---- Parameter packing ---- */
#define MPVOID ((MPARAM)0)
#define MPFROMLONG(l) ((MPARAM)(uintptr_t)(ULONG)(l))
#define MPFROMP(p) ((MPARAM)(p))
#define MPFROMHWND(h) ((MPARAM)(uintptr_t)(HWND)(h))
#define MPFROMSHORT(s) ((MPARAM)(uintptr_t)(USHORT)(s))
#define MPFROM2SHORT(s1, s2) \
  ((MPARAM)(uintptr_t)(((ULONG)(USHORT)(s1)) | (((ULONG)(USHORT)(s2)) << 16)))
#define LONGFROMMP(mp) ((ULONG)(uintptr_t)(mp))
#define PVOIDFROMMP(mp) ((void *)(mp))
#define HWNDFROMMP(mp) ((HWND)(uintptr_t)(mp))
#define SHORT1FROMMP(mp) ((USHORT)(uintptr_t)(mp))
#define SHORT2FROMMP(mp) ((USHORT)(((uintptr_t)(mp)) >> 16))
#define MRFROMLONG(l) ((MRESULT)(uintptr_t)(ULONG)(l))
#define MRFROMSHORT(s) ((MRESULT)(uintptr_t)(USHORT)(s))
#define MRFROMP(p) ((MRESULT)(p))
#define LONGFROMMR(mr) ((LONG)(intptr_t)(mr))
#define SHORT1FROMMR(mr) ((USHORT)(uintptr_t)(mr))

/* ---- Presentation Manager ---- */
#define HWND_DESKTOP ((HWND)1)
#define HWND_OBJECT ((HWND)2)
#define HWND_TOP ((HWND)3)
#define HWND_BOTTOM ((HWND)4)

typedef struct _POINTL {
  LONG x, y;
} POINTL, *PPOINTL;
typedef struct _RECTL {
  LONG xLeft, yBottom, xRight, yTop;
} RECTL, *PRECTL;
typedef struct _QMSG {
  HWND hwnd;
  ULONG msg;
  MPARAM mp1;
  MPARAM mp2;
  ULONG time;
  POINTL ptl;
  ULONG reserved;
} QMSG, *PQMSG;

/* Messages */
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_ENABLE 0x0004
#define WM_SHOW 0x0005
#define WM_MOVE 0x0006
#define WM_SIZE 0x0007
#define WM_COMMAND 0x0020
#define WM_SYSCOMMAND 0x0021
#define WM_CLOSE 0x0029
#define WM_QUIT 0x002A
#define WM_CONTROL 0x0030
#define WM_INITDLG 0x003B
#define WM_CHAR 0x007A

/* WM_CHAR: flags in the low 16 bits of mp1; the virtual key in the high
   16 bits of mp2. */
#define KC_CHAR 0x0001
#define KC_VIRTUALKEY 0x0002
#define KC_KEYUP 0x0040
#define VK_TAB 0x0006
#define VK_ESC 0x000F

/* Command sources (high 16 bits of WM_COMMAND's mp2) */
#define CMDSRC_PUSHBUTTON 1
#define CMDSRC_MENU 2
#define CMDSRC_ACCELERATOR 3
#define CMDSRC_OTHER 0

#define DID_OK 1
#define DID_CANCEL 2
#define DID_ERROR 0xFFFF

/* Window classes: the system's predefined classes are small integers
   carried in a pointer. */
#define WC_FRAME ((PCSZ)(uintptr_t)0xFFFF0001u)
#define WC_BUTTON ((PCSZ)(uintptr_t)0xFFFF0003u)
#define WC_STATIC ((PCSZ)(uintptr_t)0xFFFF0005u)
#define WC_ENTRYFIELD ((PCSZ)(uintptr_t)0xFFFF0006u)
#define WC_LISTBOX ((PCSZ)(uintptr_t)0xFFFF0007u)
#define WC_MLE ((PCSZ)(uintptr_t)0xFFFF000Au)

/* Window styles */
#define WS_VISIBLE 0x80000000u
#define WS_DISABLED 0x40000000u
#define WS_CLIPCHILDREN 0x20000000u
#define WS_CLIPSIBLINGS 0x10000000u
#define WS_PARENTCLIP 0x08000000u
#define WS_SAVEBITS 0x04000000u
#define WS_SYNCPAINT 0x02000000u
#define WS_GROUP 0x00010000u
#define WS_TABSTOP 0x00020000u

/* Frame styles and frame creation flags */
#define FS_ICON 0x00000001u
#define FS_TASKLIST 0x00000008u
#define FS_DLGBORDER 0x00000080u
#define FS_BORDER 0x00000100u
#define FS_SIZEBORDER 0x00000800u
#define FCF_TITLEBAR 0x00000001u
#define FCF_SYSMENU 0x00000002u
#define FCF_MENU 0x00000004u
#define FCF_SIZEBORDER 0x00000008u
#define FCF_MINBUTTON 0x00000010u
#define FCF_MAXBUTTON 0x00000020u
#define FCF_DLGBORDER 0x00000100u
#define FCF_BORDER 0x00000200u
#define FCF_TASKLIST 0x00000800u
#define FCF_ICON 0x00004000u

/* Static control styles */
#define SS_TEXT 0x0001u
#define SS_GROUPBOX 0x0002u
#define SS_ICON 0x0003u
#define DT_LEFT 0x0000u
#define DT_CENTER 0x0100u
#define DT_RIGHT 0x0200u
#define DT_TOP 0x0000u
#define DT_VCENTER 0x0400u
#define DT_BOTTOM 0x0800u
#define DT_MNEMONIC 0x2000u
#define DT_WORDBREAK 0x4000u

/* Entry field styles */
#define ES_LEFT 0x0000u
#define ES_AUTOSCROLL 0x0004u
#define ES_MARGIN 0x0008u
#define ES_READONLY 0x0020u

/* List box styles, messages and values */
#define LS_MULTIPLESEL 0x0001u
#define LS_HORZSCROLL 0x0008u
#define LM_QUERYITEMCOUNT 0x0160
#define LM_INSERTITEM 0x0161
#define LM_DELETEITEM 0x0163
#define LM_SELECTITEM 0x0164
#define LM_QUERYSELECTION 0x0165
#define LM_QUERYITEMTEXTLENGTH 0x0167
#define LM_QUERYITEMTEXT 0x0168
#define LM_SEARCHSTRING 0x016B
#define LM_DELETEALL 0x016E
#define LIT_END (-1)
#define LIT_SORTASCENDING (-2)
#define LIT_SORTDESCENDING (-3)
#define LIT_FIRST (-1)
#define LIT_NONE (-1)
#define LIT_MEMERROR (-2)
#define LIT_ERROR (-3)
#define LSS_SUBSTRING 0x0001
#define LSS_PREFIX 0x0002
#define LSS_CASESENSITIVE 0x0004
#define LN_SELECT 1
#define LN_ENTER 5

/* Button styles, messages and notifications */
#define BS_PUSHBUTTON 0x0000u
#define BS_CHECKBOX 0x0001u
#define BS_AUTOCHECKBOX 0x0002u
#define BS_DEFAULT 0x0400u
#define BS_NOPOINTERFOCUS 0x0800u
#define BM_CLICK 0x0120
#define BM_QUERYCHECK 0x0124
#define BM_SETCHECK 0x0125
#define BN_CLICKED 1

/* Multi-line entry field styles */
#define MLS_WORDWRAP 0x0001u
#define MLS_BORDER 0x0002u
#define MLS_VSCROLL 0x0004u
#define MLS_HSCROLL 0x0008u
#define MLS_READONLY 0x0010u

/* Presentation parameters and colour indexes */
#define PP_FOREGROUNDCOLOR 1
#define PP_FOREGROUNDCOLORINDEX 2
#define PP_BACKGROUNDCOLOR 3
#define PP_BACKGROUNDCOLORINDEX 4
#define CLR_DEFAULT (-3)
#define CLR_WHITE (-2)
#define CLR_BLACK (-1)
#define CLR_BACKGROUND 0
#define CLR_BLUE 1
#define CLR_RED 2
#define CLR_PINK 3
#define CLR_GREEN 4
#define CLR_CYAN 5
#define CLR_YELLOW 6
#define CLR_NEUTRAL 7
#define CLR_DARKGRAY 8
#define CLR_DARKBLUE 9
#define CLR_DARKRED 10
#define CLR_DARKPINK 11
#define CLR_DARKGREEN 12
#define CLR_DARKCYAN 13
#define CLR_BROWN 14
#define CLR_PALEGRAY 15

/* Message boxes */
#define MB_OK 0x0000u
#define MB_OKCANCEL 0x0001u
#define MB_RETRYCANCEL 0x0002u
#define MB_ABORTRETRYIGNORE 0x0003u
#define MB_YESNO 0x0004u
#define MB_YESNOCANCEL 0x0005u
#define MB_CANCEL 0x0006u
#define MB_ENTER 0x0007u
#define MB_ENTERCANCEL 0x0008u
#define MB_NOICON 0x0000u
#define MB_ICONQUESTION 0x0010u
#define MB_WARNING 0x0020u
#define MB_ICONEXCLAMATION 0x0020u
#define MB_INFORMATION 0x0030u
#define MB_ERROR 0x0040u
#define MB_ICONHAND 0x0040u
#define MB_DEFBUTTON1 0x0000u
#define MB_DEFBUTTON2 0x0100u
#define MB_DEFBUTTON3 0x0200u
#define MB_APPLMODAL 0x0000u
#define MB_MOVEABLE 0x4000u
#define MBID_OK 1
#define MBID_CANCEL 2
#define MBID_ABORT 3
#define MBID_RETRY 4
#define MBID_IGNORE 5
#define MBID_YES 6
#define MBID_NO 7
#define MBID_ENTER 9
#define MBID_ERROR 0xFFFF

/* System values and window positioning */
#define SV_CXSCREEN 20
#define SV_CYSCREEN 21
#define SWP_SIZE 0x0001u
#define SWP_MOVE 0x0002u
#define SWP_ZORDER 0x0004u
#define SWP_SHOW 0x0008u
#define SWP_HIDE 0x0010u
#define SWP_ACTIVATE 0x0080u
#define PM_NOREMOVE 0x0000u
#define PM_REMOVE 0x0001u

/* WinQueryWindow */
#define QW_PARENT 5
#define QW_OWNER 4

/* Resource types */
#define RT_POINTER 1
#define RT_DIALOG 4

HAB WinInitialize(ULONG flOptions);
BOOL WinTerminate(HAB hab);
HMQ WinCreateMsgQueue(HAB hab, LONG cmsg);
BOOL WinDestroyMsgQueue(HMQ hmq);
/* Polls: lets the back end turn user input into messages, then takes one.
   FALSE when nothing is waiting. */
BOOL WinPeekMsg(HAB hab, PQMSG pqmsg, HWND hwndFilter, ULONG msgFirst, ULONG msgLast, ULONG fl);
MRESULT WinDispatchMsg(HAB hab, PQMSG pqmsg);
MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
BOOL WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
/* Turns WM_CLOSE and the Escape key into WM_COMMAND DID_CANCEL. */
MRESULT WinDefDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
/* Loads dialog idDlg from module hmod (0: the running executable), sends
   WM_INITDLG (mp2 = pCreateParams) before it returns, then shows it. */
HWND WinLoadDlg(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod, ULONG idDlg,
                PVOID pCreateParams);
BOOL WinDismissDlg(HWND hwndDlg, ULONG usResult);
BOOL WinDestroyWindow(HWND hwnd);
BOOL WinIsWindow(HAB hab, HWND hwnd);
HWND WinWindowFromID(HWND hwndParent, ULONG id);
HWND WinQueryWindow(HWND hwnd, LONG cmd);
BOOL WinEnableWindow(HWND hwnd, BOOL fEnable);
/* A dialog's control by id, as pmwin.h defines it. */
#define WinEnableControl(hwndDlg, id, fEnable) \
  WinEnableWindow(WinWindowFromID((hwndDlg), (id)), (fEnable))
BOOL WinIsWindowEnabled(HWND hwnd);
BOOL WinShowWindow(HWND hwnd, BOOL fShow);
BOOL WinIsWindowVisible(HWND hwnd);
BOOL WinSetWindowText(HWND hwnd, PCSZ pszText);
LONG WinQueryWindowText(HWND hwnd, LONG cchBufferMax, PCH pchBuffer);
BOOL WinSetDlgItemText(HWND hwndDlg, ULONG idItem, PCSZ pszText);
/* Copies at most cchBufferMax - 1 characters and a terminator; returns the
   number copied. */
ULONG WinQueryDlgItemText(HWND hwndDlg, ULONG idItem, LONG cchBufferMax, PSZ pchBuffer);
MRESULT WinSendDlgItemMsg(HWND hwndDlg, ULONG idItem, ULONG msg, MPARAM mp1, MPARAM mp2);
LONG WinQuerySysValue(HWND hwndDesktop, LONG iSysValue);
BOOL WinQueryWindowRect(HWND hwnd, PRECTL prclDest);
BOOL WinSetWindowPos(HWND hwnd, HWND hwndInsertBehind, LONG x, LONG y, LONG cx, LONG cy, ULONG fl);
/* Modal: the owner is disabled while the box is up. Returns the MBID_* of
   the button chosen. */
ULONG WinMessageBox(HWND hwndParent, HWND hwndOwner, PCSZ pszText, PCSZ pszCaption, ULONG idWindow,
                    ULONG flStyle);

/* ---- Workplace Shell ---- */
#define CO_FAILIFEXISTS 0
#define CO_REPLACEIFEXISTS 1
#define CO_UPDATEIFEXISTS 2
HOBJECT WinCreateObject(PCSZ pszClassName, PCSZ pszTitle, PCSZ pszSetupString, PCSZ pszLocation,
                        ULONG ulFlags);

/* ---- Profile ---- */
#define HINI_PROFILE ((HINI)0)
#define HINI_USERPROFILE ((HINI)-1L)
#define HINI_SYSTEMPROFILE ((HINI)-2L)
ULONG PrfQueryProfileString(HINI hini, PCSZ pszApp, PCSZ pszKey, PCSZ pszDefault, PVOID pBuffer,
                            ULONG cchBufferMax);
BOOL PrfWriteProfileString(HINI hini, PCSZ pszApp, PCSZ pszKey, PCSZ pszData);
/* pszKey null and pData null: removes the application with all its keys. */
BOOL PrfWriteProfileData(HINI hini, PCSZ pszApp, PCSZ pszKey, PVOID pData, ULONG cchDataLen);
/* Why the last profile call of this process that failed did so, and clears
   it; 0 when none failed since. The code is a Control Program return code
   (ERROR_DISK_FULL, ERROR_SHARING_VIOLATION for a profile another program
   keeps locked, ERROR_ACCESS_DENIED, ERROR_INVALID_DATA for a damaged
   profile, ...), so that the message file has a text for it. */
typedef ULONG ERRORID;
#define ERRORIDERROR(errid) ((USHORT)((errid)&0xFFFF))
ERRORID WinGetLastError(HAB hab);

/* ---- Control Program ---- */
#define CCHMAXPATH 260
#define CCHMAXPATHCOMP 256

#include "common/os2_return_codes.h"

/* DosFindFirst */
#define HDIR_SYSTEM ((HDIR)1)
#define HDIR_CREATE ((HDIR)-1)
#define FILE_NORMAL 0x0000u
#define FILE_READONLY 0x0001u
#define FILE_HIDDEN 0x0002u
#define FILE_SYSTEM 0x0004u
#define FILE_DIRECTORY 0x0010u
#define FILE_ARCHIVED 0x0020u
#define FIL_STANDARD 1

/* DosCopy */
#define DCPY_EXISTING 0x0001u
#define DCPY_APPEND 0x0002u
#define DCPY_FAILEAS 0x0004u

/* DosQuerySysInfo */
#define QSV_BOOT_DRIVE 5

#pragma pack(push, 2)
typedef struct _FDATE {
  USHORT value; /* bits 15-9 year - 1980, 8-5 month, 4-0 day */
} FDATE;
typedef struct _FTIME {
  USHORT value; /* bits 15-11 hours, 10-5 minutes, 4-0 seconds / 2 */
} FTIME;
typedef struct _FILEFINDBUF3 {
  ULONG oNextEntryOffset;
  FDATE fdateCreation;
  FTIME ftimeCreation;
  FDATE fdateLastAccess;
  FTIME ftimeLastAccess;
  FDATE fdateLastWrite;
  FTIME ftimeLastWrite;
  ULONG cbFile;
  ULONG cbFileAlloc;
  ULONG attrFile;
  UCHAR cchName;
  CHAR achName[CCHMAXPATHCOMP];
} FILEFINDBUF3, *PFILEFINDBUF3;
#pragma pack(pop)

/* Searches for files matching pszFileSpec (OS/2 wildcards * and ?). The
   attribute mask admits, besides ordinary and read-only files, the kinds it
   names: FILE_DIRECTORY, FILE_HIDDEN, FILE_SYSTEM. *phdir HDIR_SYSTEM reuses
   the system's handle; HDIR_CREATE returns a new one. Nothing found:
   ERROR_NO_MORE_FILES for a pattern with wildcards, ERROR_FILE_NOT_FOUND for
   a plain name, ERROR_PATH_NOT_FOUND when the directory is missing. */
APIRET DosFindFirst(PCSZ pszFileSpec, PHDIR phdir, ULONG flAttribute, PVOID pfindbuf, ULONG cbBuf,
                    PULONG pcFileNames, ULONG ulInfoLevel);
APIRET DosFindNext(HDIR hDir, PVOID pfindbuf, ULONG cbfindbuf, PULONG pcFilenames);
APIRET DosFindClose(HDIR hDir);
/* Creates one directory; its parent must exist. peaop2 must be null. */
APIRET DosCreateDir(PCSZ pszDirName, PVOID peaop2);
/* Byte for byte; with DCPY_EXISTING an existing target is replaced
   atomically, without it an existing target is never replaced (also one
   that appears while the copy is made): ERROR_ACCESS_DENIED. A target that
   is a symbolic link stays one; the file it names is replaced. The target
   gets the source's time stamp. */
APIRET DosCopy(PCSZ pszSource, PCSZ pszTarget, ULONG ulOptions);
APIRET DosDelete(PCSZ pszFile);
typedef struct _FILESTATUS3 {
  FDATE fdateCreation;
  FTIME ftimeCreation;
  FDATE fdateLastAccess;
  FTIME ftimeLastAccess;
  FDATE fdateLastWrite;
  FTIME ftimeLastWrite;
  ULONG cbFile;
  ULONG cbFileAlloc;
  ULONG attrFile;
} FILESTATUS3, *PFILESTATUS3;
/* Level FIL_STANDARD with a FILESTATUS3: sets the attributes of a file
   (FILE_READONLY is the one the host keeps; FILE_ARCHIVED is accepted and
   has no effect). Dates and times must be zero: they are left unchanged. */
APIRET DosSetPathInfo(PCSZ pszPathName, ULONG ulInfoLevel, PVOID pInfoBuf, ULONG cbInfoBuf,
                      ULONG flOptions);
/* Drive numbers: 1 = A. The map has bit 0 for A. */
APIRET DosQueryCurrentDisk(PULONG pdisknum, PULONG plogical);
/* The directory without drive and leading backslash; empty at the root.
 *pcbBuf in: buffer size, out: bytes needed (with the terminator). */
APIRET DosQueryCurrentDir(ULONG disknum, PBYTE pBuf, PULONG pcbBuf);
APIRET DosSetCurrentDir(PCSZ pszDir);
APIRET DosSetDefaultDisk(ULONG disknum);
APIRET DosQuerySysInfo(ULONG iStart, ULONG iLast, PVOID pBuf, ULONG cbBuf);
/* The code pages: the process's first, then the system's prepared one
   (here the same: 850, or 437 through OS2_CODEPAGE). cb is the size of
   arCP in bytes; *pcCP gets the bytes filled. A list cut short by cb gives
   ERROR_CPLIST_TOO_SMALL, with what fits filled in. */
APIRET DosQueryCp(ULONG cb, PULONG arCP, PULONG pcCP);
/* Sleeps msec milliseconds; a pause of 100 ms or more is scaled by
   OS2_SLEEP_SCALE, a shorter wait never is. */
APIRET DosSleep(ULONG msec);
/* Fills pBuf with the text of message msgnum (not zero-terminated) and
   returns its length in *pcbMsg. */
APIRET DosGetMessage(PCHAR *pTable, ULONG cTable, PCHAR pBuf, ULONG cbBuf, ULONG msgnum,
                     PCSZ pszFile, PULONG pcbMsg);
/* Resources of module 0, the running executable. */
APIRET DosQueryResourceSize(HMODULE hmod, ULONG idt, ULONG idn, PULONG pulsize);
/* *ppb points read-only into the executable's mapping until freed. */
APIRET DosGetResource(HMODULE hmod, ULONG idType, ULONG idName, PPVOID ppb);
APIRET DosFreeResource(PVOID pb);

/* Named mutex semaphores ("\SEM32\..."), shared by every process of one
   system. DosCreateMutexSem gives ERROR_DUPLICATE_NAME when another process
   has the semaphore open (then DosOpenMutexSem it); only unowned named
   semaphores are created here. DosRequestMutexSem waits up to ulTimeout ms
   (SEM_INDEFINITE_WAIT: for ever), ERROR_TIMEOUT when it did not get it;
   ERROR_SEM_OWNER_DIED means it got it from a process that ended owning
   it. The owner may request it again; each request needs its release, and
   a release by a handle that does not own it is ERROR_NOT_OWNER. A process
   that ends drops what it owns and has open. */
typedef LHANDLE HMTX, *PHMTX;
#define DC_SEM_SHARED 0x01u
#define SEM_INDEFINITE_WAIT ((ULONG)-1)
#define SEM_IMMEDIATE_RETURN 0u
APIRET DosCreateMutexSem(PCSZ pszName, PHMTX phmtx, ULONG flAttr, BOOL fState);
APIRET DosOpenMutexSem(PCSZ pszName, PHMTX phmtx);
APIRET DosRequestMutexSem(HMTX hmtx, ULONG ulTimeout);
APIRET DosReleaseMutexSem(HMTX hmtx);
APIRET DosCloseMutexSem(HMTX hmtx);

/* ---- C runtime with OS/2 semantics ----
   Paths are OS/2 paths (drive letters, backslashes). A mode without "b"
   gives a text stream: "\n" is written as CR LF; on reading CR LF becomes
   "\n", a lone CR stays, and a Ctrl-Z that is the file's last byte ends the
   input. The result is an ordinary FILE*: fgets, fputs, fputc, fprintf,
   fwrite, feof and fclose work on it as usual. A mode that may create the
   file ("w", "a" and their forms) replaces a symbolic link at the last
   component by a new file rather than writing through it (folders on the
   way are followed). A mode that empties the file ("w" forms) refuses,
   EBUSY, a file that another stream of any process has open, and checks
   and empties in one step. */
FILE *os2_fopen(const char *path, const char *mode);
int os2_remove(const char *path);
int os2_rename(const char *oldPath, const char *newPath);
/* The OS/2 return code for the errno a failed stream call left (a write or
   a close that could not flush: ERROR_DISK_FULL for a full disk), as the
   system's C runtime keeps it in _doserrno. */
APIRET os2_errno_code(int errnum);
/* The command interpreter, where the standard library's system() stands:
   runs one command line with the built-in commands (del, unpack), never a
   shell. Returns the command's exit code; 1041 for an unknown command. */
int os2_system(const char *commandLine);
/* Puts path in double quotes when it holds a blank, for forming command
   lines. Writes at most cbOut bytes with the terminator; returns the length
   of the quoted text, or -1 when it does not fit (out is then empty). */
int os2_quote_path(const char *path, char *out, size_t cbOut);
/* The run's outcome, for an exit status that scripts can use
   (PM_EXIT=outcome): the program calls this when it has done what it was
   started for (an install or an uninstall ended). With PM_EXIT=outcome,
   WinTerminate after a dialog ran ends the process when the run did not
   finish: with 1 when an error box (MB_ERROR) was shown, else with 2. A
   finished run keeps the program's own status; without PM_EXIT nothing
   changes. */
void os2_run_finished(void);

#ifdef __cplusplus
}
#endif

#endif
