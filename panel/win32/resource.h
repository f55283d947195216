// Resource and control numbers of the Windows panel (tavopanel.rc and the code).
#pragma once

#define IDD_ABOUTBOX   100
#define IDD_PANEL      102
#define IDI_PANEL      128
#define IDB_BACKGROUND 133
#define IDS_ABOUTBOX   101
#ifndef IDC_STATIC
#  define IDC_STATIC (-1)
#endif

#define IDC_LAMP       1029
#define IDC_START      1031
#define IDC_SEARCHING  1032
#define IDC_HOST_LABEL 1033
#define IDC_HOST       1035

// The system-menu entry of the about box.
#define IDM_ABOUTBOX 0x0010
