/* DLGIDS.H - ids of NELKA's dialogs and their controls */

#ifndef DLGIDS_H
#define DLGIDS_H

#define DLG_NOTE        300
#define DID_NOTETEXT    301
#define DID_NOTELABEL   302

#define DLG_ABOUT       400
#define DID_ABOUTTEXT   401

#endif /* DLGIDS_H */
