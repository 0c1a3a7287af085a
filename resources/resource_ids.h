// Resource identifiers shared by the .rc script and the code. Kept free of C++ so windres can
// read it too.
#ifndef DORVANE_RESOURCE_IDS_H
#define DORVANE_RESOURCE_IDS_H

/* The application icon has the lowest identifier, so the shell takes it as the executable's
   main icon (also the taskbar button's). */
#define IDI_APPLICATION_ICON 1
#define IDI_MAIN_WINDOW 2 /* the main window's blue globe */
#define IDI_ABOUT_BOX 3   /* the About box's network box with the warning badge */
#define IDC_SQLWAIT 10    /* the busy cursor shown during a check pass */
#define IDB_TOOLBAR 20    /* eight 16 x 16 toolbar pictures side by side, magenta is transparent */
/* The same eight pictures drawn at the sizes of larger display scales. */
#define IDB_TOOLBAR_20 21
#define IDB_TOOLBAR_24 22
#define IDB_TOOLBAR_32 23
#define IDB_TOOLBAR_40 24
#define IDB_TOOLBAR_48 25

#endif
