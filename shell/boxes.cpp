// The message boxes and the texts set at run time: each written once in
// product.h in one code page, handed to the system in UTF-16, so they read
// the same in every ANSI code page ("Can\xB4t" would show a katakana letter
// in code page 932).
#include "shell.h"

void ProductText(const char *pszText, WCHAR pszWide[CCH_PRODUCT_TEXT])
{
    // Each is the product's own and fits; one that did not would show empty.
    WideFromCodePage(PRODUCT_TEXT_CODE_PAGE, pszText, pszWide, CCH_PRODUCT_TEXT);
}

void FailAndExit(const char *pszText)
{
    WCHAR szText[CCH_PRODUCT_TEXT], szCaption[CCH_PRODUCT_TEXT];
    ProductText(pszText, szText);
    ProductText(BOX_CAPTION, szCaption);
    MessageBoxW(g_hMainWnd, szText, szCaption, MB_OK);
    ExitProcess((UINT)-1);
}

void ShowRegisterClassFailure(void)
{
    WCHAR szText[CCH_PRODUCT_TEXT];
    ProductText(BOX_REGISTER_CLASS, szText);
    MessageBoxW(NULL, szText, L"", MB_ICONEXCLAMATION | MB_OK);
}

void SetProductText(HWND hWnd, const char *pszText)
{
    WCHAR szText[CCH_PRODUCT_TEXT];
    ProductText(pszText, szText);
    SetWindowTextW(hWnd, szText);
}
