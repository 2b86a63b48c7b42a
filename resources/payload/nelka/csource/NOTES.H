/* NOTES.H - the list of notes */

#ifndef NOTES_H
#define NOTES_H

#define CCHNOTE     128     /* longest note, with its terminator */
#define MAXNOTES    500     /* notes the list can hold */

typedef struct _NOTELIST {
   ULONG cNotes;
   BOOL  fChanged;
   CHAR  achNote[MAXNOTES][CCHNOTE];
} NOTELIST, *PNOTELIST;

extern NOTELIST notes;

/* Each returns TRUE on success. */
BOOL LoadNotes(PCSZ pszFile);
BOOL SaveNotes(PCSZ pszFile);
BOOL AddNote(PCSZ pszText);
BOOL ChangeNote(ULONG iNote, PCSZ pszText);
BOOL DeleteNote(ULONG iNote);

/* Fills the list box with the notes, in list order. */
VOID FillNoteList(HWND hwndList);

#endif /* NOTES_H */
