/* NOTES.C - the list of notes of NELKA, kept in a text file */

#define INCL_WIN
#include <os2.h>
#include <stdio.h>
#include <string.h>

#include "notes.h"

NOTELIST notes;

/* Copies at most CCHNOTE - 1 characters of pszText into the note. */
static VOID SetNoteText(ULONG iNote, PCSZ pszText)
{
   strncpy(notes.achNote[iNote], pszText, CCHNOTE - 1);
   notes.achNote[iNote][CCHNOTE - 1] = '\0';
}

BOOL LoadNotes(PCSZ pszFile)
{
   FILE *file;
   CHAR  szLine[CCHNOTE + 2];
   size_t cch;

   notes.cNotes = 0;
   notes.fChanged = FALSE;
   file = fopen(pszFile, "r");
   if (file == NULL)
      return FALSE;
   while (notes.cNotes < MAXNOTES && fgets(szLine, sizeof(szLine), file)) {
      cch = strlen(szLine);
      if (cch && szLine[cch - 1] == '\n')
         szLine[--cch] = '\0';
      if (cch == 0)
         continue;
      SetNoteText(notes.cNotes++, szLine);
   }
   fclose(file);
   return TRUE;
}

BOOL SaveNotes(PCSZ pszFile)
{
   FILE *file;
   ULONG i;
   BOOL  fOk = TRUE;

   file = fopen(pszFile, "w");
   if (file == NULL)
      return FALSE;
   for (i = 0; i < notes.cNotes && fOk; i++)
      fOk = fprintf(file, "%s\n", notes.achNote[i]) > 0;
   if (fclose(file) != 0)
      fOk = FALSE;
   if (fOk)
      notes.fChanged = FALSE;
   return fOk;
}

BOOL AddNote(PCSZ pszText)
{
   if (notes.cNotes >= MAXNOTES)
      return FALSE;
   SetNoteText(notes.cNotes++, pszText);
   notes.fChanged = TRUE;
   return TRUE;
}

BOOL ChangeNote(ULONG iNote, PCSZ pszText)
{
   if (iNote >= notes.cNotes)
      return FALSE;
   SetNoteText(iNote, pszText);
   notes.fChanged = TRUE;
   return TRUE;
}

BOOL DeleteNote(ULONG iNote)
{
   if (iNote >= notes.cNotes)
      return FALSE;
   memmove(notes.achNote[iNote], notes.achNote[iNote + 1],
           (notes.cNotes - iNote - 1) * CCHNOTE);
   notes.cNotes--;
   notes.fChanged = TRUE;
   return TRUE;
}

VOID FillNoteList(HWND hwndList)
{
   ULONG i;

   WinEnableWindowUpdate(hwndList, FALSE);
   WinSendMsg(hwndList, LM_DELETEALL, 0, 0);
   for (i = 0; i < notes.cNotes; i++)
      WinSendMsg(hwndList, LM_INSERTITEM, MPFROMSHORT(LIT_END),
                 MPFROMP(notes.achNote[i]));
   WinEnableWindowUpdate(hwndList, TRUE);
}
