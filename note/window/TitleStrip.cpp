/*
 * Paints the note's title column: the plain strip in its resting or flashing colour, then the fold
 * and hide buttons over flat faces that follow the mouse state passed in. The only state kept per
 * note is whether it flashes; the images are shared, and the fold image also sets the button size.
 */
#include "note/window/TitleStrip.h"

#include <wx/bmpbndl.h>
#include <wx/dc.h>
#include <wx/window.h>

#include "res/Images.h"

namespace {
// The images, read once for every note.
struct StripImages
{
    wxBitmapBundle fold = LoadImageBundle("btn_resize");
    wxBitmapBundle foldHolding = LoadImageBundle("btn_resize_full");
    wxBitmapBundle hide = LoadImageBundle("btn_hide");
};

const StripImages& Images()
{
    // Built at the first call, by sizing or painting, whichever comes first.
    static const StripImages images;
    return images;
}

// Room between a button's edge and its image.
constexpr int kButtonPad = 2;

void PaintButton(wxDC& dc, const wxWindow* win, const wxRect& r, const wxBitmapBundle& image,
                 TitleStrip::Look look)
{
    // A flat face that lightens under the pointer and darkens, its image
    // pushed in by a pixel, while held down.
    wxColour face(150, 150, 150), edge(96, 96, 96);
    int shift = 0;
    switch (look) {
    case TitleStrip::Look::Normal:
        break;
    case TitleStrip::Look::Hovered:
        face = wxColour(196, 196, 196);
        break;
    case TitleStrip::Look::Pressed:
        face = wxColour(112, 112, 112);
        edge = wxColour(64, 64, 64);
        shift = 1;
        break;
    }
    dc.SetPen(wxPen(edge));
    dc.SetBrush(wxBrush(face));
    dc.DrawRectangle(r);
    const wxBitmap bmp = image.GetBitmapFor(win);
    // The logical size keeps the image centred when its bitmap has extra pixels for a dense
    // display.
    const wxSize size = bmp.GetLogicalSize();
    // A 16-pixel image in a 20-pixel button starts 2 pixels in, or 3 while pressed.
    dc.DrawBitmap(bmp, r.x + (r.width - size.x) / 2 + shift, r.y + (r.height - size.y) / 2 + shift,
                  true);
}
} // namespace

int TitleStrip::ButtonSize()
{
    // Only the fold image's height counts: 16 gives a side of 20.
    return Images().fold.GetDefaultSize().y + 2 * kButtonPad;
}

wxColour TitleStrip::FlashColour()
{
    return wxTheColourDatabase->Find("ORANGE");
}

wxColour TitleStrip::OwnColour()
{
    return wxColour(128, 128, 128);
}

void TitleStrip::Paint(wxDC& dc, const wxWindow* win, bool holding, const wxRect& fold,
                       Look foldLook, const wxRect& hide, Look hideLook, const wxRect& strip) const
{
    dc.SetPen(*wxTRANSPARENT_PEN);
    // Flashing recolours the plain strip alone; the buttons keep their faces.
    dc.SetBrush(wxBrush(_flashing ? FlashColour() : OwnColour()));
    dc.DrawRectangle(strip);
    PaintButton(dc, win, fold, holding ? Images().foldHolding : Images().fold, foldLook);
    PaintButton(dc, win, hide, Images().hide, hideLook);
}
