/* resources: the numbers of the program's one dialog template and its
 * controls. Beside them in this folder: the manifests and version information
 * of zlvuninst.exe, zlvcheck.exe and rdsetup.dll (versioninfo.rc, with the
 * build's one version number from zlvversion.h.in). */
#ifndef ZLV_RESOURCE_H
#define ZLV_RESOURCE_H

#define IDD_UNINSTALL      101
#define IDC_COMPONENT_LIST 1000
#define IDC_INSTALL_DIR    1001
/* Made at run time once OK starts the removal, not in the template. */
#define IDC_PROGRESS 1002
#define IDC_STAGE    1003

#endif
