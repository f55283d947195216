/*
 * Creates GDI fonts and records which face GDI really selected for each. Both makers share one
 * helper, which reads the face name back through a temporary memory DC and swaps in the twin only
 * where Arial was asked for and not obtained. The result keeps both names, so callers can detect a
 * substitute; they also own the HFONT and must delete it.
 */
#include "GdiFonts.h"

#include <cwchar>

namespace tavopanel {

namespace {

constexpr wchar_t kArial[] = L"Arial";
constexpr wchar_t kArialTwin[] = L"Liberation Sans";

HFONT Create(int height, int width, int weight, const std::wstring &face, BYTE charSet, BYTE family)
{
    return CreateFontW(height, width, 0, 0, weight, FALSE, FALSE, FALSE, charSet,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, family,
                       face.c_str());
}

bool SameFace(const std::wstring &a, const std::wstring &b)
{
    return _wcsicmp(a.c_str(), b.c_str()) == 0;
}

GdiFont Checked(int height, int width, int weight, const std::wstring &face, BYTE charSet,
                BYTE family)
{
    GdiFont made;
    made.faceAsked = face;
    made.font = Create(height, width, weight, face, charSet, family);
    made.faceSelected = SelectedFace(made.font);
    if (!made.IsFaceAsked() && SameFace(face, kArial)) {
        DeleteObject(made.font);
        // Unstretched: 6 pixels is Arial Bold's own average at 12 pixels, and the
        // twin's table of averages, computed differently, would squeeze it.
        made.font = Create(height, 0, weight, kArialTwin, charSet, family);
        // faceAsked stays "Arial", so IsFaceAsked still returns false after the twin has been
        // selected.
        made.faceSelected = SelectedFace(made.font);
    }
    return made;
}

} // namespace

bool GdiFont::IsFaceAsked() const
{
    return SameFace(faceAsked, faceSelected);
}

std::wstring SelectedFace(HFONT font)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    wchar_t face[LF_FACESIZE] = {};
    GetTextFaceW(dc, LF_FACESIZE, face);
    // The font must leave the DC here, because the caller goes on using it and later deletes it.
    SelectObject(dc, old);
    DeleteDC(dc);
    return face;
}

GdiFont MakeGdiFont(int height, int weight, const std::wstring &face)
{
    return Checked(height, 0, weight, face, DEFAULT_CHARSET, DEFAULT_PITCH | FF_DONTCARE);
}

GdiFont MakeLcdFont()
{
    return Checked(-12, 6, FW_BOLD, kArial, ANSI_CHARSET, DEFAULT_PITCH | FF_SWISS);
}

bool IsSymbolFace(const std::wstring &face)
{
    // A case-sensitive prefix test: "Wingdings 3" passes, "wingdings" does not.
    return face.rfind(L"Wingdings", 0) == 0;
}

} // namespace tavopanel
