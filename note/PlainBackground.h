// A window whose background is a plain colour that the program paints
// itself. The toolkit would give every coloured window a style sheet of its
// own, which GTK hangs on one cascade shared by all windows; with a thousand
// notes, closing them then takes time that grows with the square of their
// number. Painting the colour needs no style sheet.
#pragma once

#include <wx/dcclient.h>
#include <wx/window.h>

template <class Base> class PlainBackground : public Base
{
public:
    using Base::Base;

    // Records the colour (GetBackgroundColour() answers it) and repaints.
    bool SetBackgroundColour(const wxColour& colour) override
    {
        if (!wxWindowBase::SetBackgroundColour(colour))
            return false;
        if (!_painting) {
            _painting = true;
            this->SetBackgroundStyle(wxBG_STYLE_PAINT);
            this->Bind(wxEVT_PAINT, &PlainBackground::OnPaintBackground, this);
        }
        this->Refresh();
        return true;
    }

private:
    void OnPaintBackground(wxPaintEvent&)
    {
        wxPaintDC dc(this);
        dc.SetBackground(wxBrush(this->GetBackgroundColour()));
        dc.Clear();
    }

    bool _painting = false;
};
