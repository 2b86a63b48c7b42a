/* Ids of dialog 1000 and of the executable's resources: the one place they
   stand. The program includes this header and so does the resource script
   (resources/install.rc), so #define only, values plain numbers. */
#pragma once

/* Resources */
#define DLG_INSTALL 1000 /* the install dialog (RT_DIALOG) */
#define RT_PAYLOAD 123   /* resource type of the read-me and the packs */
#define RES_README 10
#define RES_PACK_EXECUTE 20 /* the program files and the help file */
#define RES_PACK_DOC 30     /* the documentation */
#define RES_PACK_NELKA1 50  /* the NELKA sample project */
#define RES_PACK_NELKA2 60  /* its C sources */
#define RES_PACK_NELKA3 70  /* its dialogs */

/* Controls of DLG_INSTALL */
#define ID_NONE -1 /* a control without an id (65535) */
#define ID_INSTALL 1
#define ID_CANCEL 2
#define ID_UNINSTALL 1005
#define ID_INSTALL_DIR 300
#define ID_DOCS_DIR 301
#define ID_SAMPLE_DIR 302
#define ID_ROW4_DIR 303
#define ID_ROW1_CHECK 200
#define ID_DOCS_CHECK 201
#define ID_SAMPLE_CHECK 202
#define ID_ROW4_CHECK 203
#define ID_ROW1_LABEL 400
#define ID_DOCS_LABEL 401
#define ID_SAMPLE_LABEL 402
#define ID_ROW4_LABEL 403
#define ID_README 1001
#define ID_HELP_LIST 1002
#define ID_SOURCE_TEXT 1003
#define ID_STATUS_LINE 1004
#define ID_UPDATE_CONFIG 1006
#define ID_DESKTOP_FOLDER 1007
