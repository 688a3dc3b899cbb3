#include "removal.h"

// Placeholder until the removal stages land: OK only ends the program.
void RunUninstall(HWND hDlg)
{
    EndDialog(hDlg, 1);
    PostQuitMessage(0);
}
