#include <gtk/gtk.h>
#include <wx/dc.h>
#include <wx/graphics.h>
#include <wx/settings.h>
#include <wx/window.h>

#include <algorithm>

#include "note/model/TextLinks.h"
#include "note/window/TagTextView.h"

namespace {
// The scroll bar: its width and its gap to the text's right edge.
constexpr int kBarWidth = 3;
constexpr int kBarGap = 1;
// Texts at least this long keep their layout between paints.
constexpr size_t kKeptLayoutFrom = 4096;

void SetSource(cairo_t* cr, const wxColour& c, double alpha = 1.0)
{
    // Cairo takes channels from 0 to 1. The colour's own alpha is not used; `alpha` alone decides
    // the opacity.
    cairo_set_source_rgba(cr, c.Red() / 255.0, c.Green() / 255.0, c.Blue() / 255.0, alpha);
}
} // namespace

TagTextView::~TagTextView()
{
    Forget();
}

void TagTextView::Forget()
{
    // Each entry owns one reference to its layout, given up here. The text and the scroll offset
    // are kept.
    for (auto& [index, layout] : _laidOut)
        g_object_unref(layout);
    _laidOut.clear();
}

void TagTextView::SetText(const wxString& text)
{
    _text = text;
    // The cached layouts are keyed by piece index, which means nothing once the text is split
    // anew. The scroll offset stays as it was; the next paint or scroll clamps it.
    Forget();
    _pieces.SetText(text);
}

void TagTextView::_setMetrics(wxWindow* win, const wxRect& area)
{
    // A layout is wrapped at one width, so a new width makes the kept ones useless.
    if (area.width != _width)
        Forget();
    _width = area.width;
    _pieces.SetMetrics(area.width, LineHeight(win));
}

PangoLayout* TagTextView::_layoutOf(wxWindow* win, size_t i)
{
    for (const auto& [index, layout] : _laidOut)
        if (index == i)
            return layout;
    const TextPieces::Piece& piece = _pieces[i];
    const wxString text = _text.Mid(piece.start, piece.length);
    PangoLayout* layout = pango_layout_new(gtk_widget_get_pango_context(win->GetHandle()));
    const wxScopedCharBuffer utf8 = text.utf8_str();
    pango_layout_set_text(layout, utf8.data(), static_cast<int>(utf8.length()));
    // Addresses underlined in the theme's colour for links, which stands out
    // on the theme's paper, dark or light.
    const wxColour linkColour = wxSystemSettings::GetColour(wxSYS_COLOUR_HOTLIGHT);
    PangoAttrList* attrs = pango_attr_list_new();
    for (const TextLinks::Range& link : TextLinks::Find(text)) {
        const auto start = static_cast<guint>(
            g_utf8_offset_to_pointer(utf8.data(), static_cast<glong>(link.start)) - utf8.data());
        const auto end = static_cast<guint>(
            g_utf8_offset_to_pointer(utf8.data(), static_cast<glong>(link.end)) - utf8.data());
        PangoAttribute* colour =
            pango_attr_foreground_new(static_cast<guint16>(linkColour.Red() * 257),
                                      static_cast<guint16>(linkColour.Green() * 257),
                                      static_cast<guint16>(linkColour.Blue() * 257));
        colour->start_index = start;
        colour->end_index = end;
        pango_attr_list_insert(attrs, colour);
        PangoAttribute* line = pango_attr_underline_new(PANGO_UNDERLINE_SINGLE);
        line->start_index = start;
        line->end_index = end;
        pango_attr_list_insert(attrs, line);
    }
    pango_layout_set_attributes(layout, attrs);
    pango_attr_list_unref(attrs);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    pango_layout_set_width(layout, std::max(1, _width) * PANGO_SCALE);
    int w = 0, h = 0;
    pango_layout_get_pixel_size(layout, &w, &h);
    _pieces.Measure(i, h);
    _laidOut.emplace_back(i, layout);
    return layout;
}

int TagTextView::ContentHeight(wxWindow* win, const wxRect& area)
{
    _setMetrics(win, area);
    // A text that fits in one piece is measured, not estimated.
    if (_pieces.Count() == 1)
        _layoutOf(win, 0);
    return _pieces.Total();
}

int TagTextView::LineHeight(const wxWindow* win)
{
    return win->GetCharHeight();
}

bool TagTextView::ScrollBy(wxWindow* win, const wxRect& area, int dy)
{
    // With 500 pixels of text in an area of 200 the furthest offset is 300: from 280, a step of 48
    // ends at 300 and returns true, and the next one returns false. Text shorter than the area
    // gives 0.
    const int most = std::max(0, ContentHeight(win, area) - area.height);
    const int scroll = std::clamp(_scroll + dy, 0, most);
    if (scroll == _scroll)
        return false;
    _scroll = scroll;
    return true;
}

long TagTextView::PositionAt(wxWindow* win, const wxRect& area, const wxPoint& at)
{
    _setMetrics(win, area);
    // From window coordinates to those of the whole text, whose top may be scrolled out of sight.
    const wxPoint p = at - area.GetTopLeft() + wxPoint(0, _scroll);
    int top = 0;
    const size_t i = _pieces.At(p.y, &top);
    PangoLayout* layout = _layoutOf(win, i);
    int index = 0, trailing = 0;
    pango_layout_xy_to_index(layout, p.x * PANGO_SCALE, (p.y - top) * PANGO_SCALE, &index,
                             &trailing);
    const char* text = pango_layout_get_text(layout);
    // `trailing` is above 0 when the point is on the far half of a character; stepping over it
    // puts the caret on the nearer side.
    const char* end = g_utf8_offset_to_pointer(text + index, trailing);
    return static_cast<long>(_pieces[i].start) + g_utf8_pointer_to_offset(text, end);
}

wxRect TagTextView::RectOf(wxWindow* win, const wxRect& area, long offset)
{
    _setMetrics(win, area);
    if (offset < 0 || size_t(offset) > _text.length())
        return wxRect();
    // The piece that holds the offset, or ends just before it (a line
    // break belongs to no piece), and its top.
    size_t i = 0;
    int top = 0;
    while (i + 1 < _pieces.Count() && _pieces[i + 1].start <= size_t(offset)) {
        top += _pieces.HeightOf(i);
        ++i;
    }
    PangoLayout* layout = _layoutOf(win, i);
    const char* text = pango_layout_get_text(layout);
    const long within = std::min<long>(offset - long(_pieces[i].start), long(_pieces[i].length));
    const int index = int(g_utf8_offset_to_pointer(text, within) - text);
    PangoRectangle box;
    pango_layout_index_to_pos(layout, index, &box);
    pango_extents_to_pixels(&box, nullptr);
    return wxRect(area.x + box.x, area.y + top - _scroll + box.y, std::max(box.width, 1),
                  box.height);
}

void TagTextView::Paint(wxDC& dc, wxWindow* win, const wxRect& area)
{
    const wxColour base = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
    const wxColour ink = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(base));
    dc.DrawRectangle(area);
    if (area.width <= 0 || area.height <= 0)
        return;
    wxGraphicsContext* gc = dc.GetGraphicsContext();
    auto* cr = gc ? static_cast<cairo_t*>(gc->GetNativeContext()) : nullptr;
    // Without a graphics context there is nothing for Pango to draw on, and only the background
    // appears.
    if (!cr)
        return;
    // Kept within the text when the note has shrunk since it scrolled.
    _scroll = std::clamp(_scroll, 0, std::max(0, ContentHeight(win, area) - area.height));

    cairo_save(cr);
    cairo_rectangle(cr, area.x, area.y, area.width, area.height);
    cairo_clip(cr);
    SetSource(cr, ink);
    // The pieces that show, laid out; those laid out before that no longer
    // show are dropped.
    int top = 0;
    std::vector<std::pair<size_t, PangoLayout*>> shown;
    // `top` is measured from the start of the text. At scroll 500 in an area 200 high, a piece
    // starting at 450 is drawn 50 pixels above the area and clipped, and the loop ends once `top`
    // reaches 700.
    for (size_t i = _pieces.At(_scroll, &top); i < _pieces.Count() && top < _scroll + area.height;
         ++i) {
        PangoLayout* layout = _layoutOf(win, i);
        cairo_move_to(cr, area.x, area.y + top - _scroll);
        pango_cairo_show_layout(cr, layout);
        top += _pieces.HeightOf(i);
        shown.emplace_back(i, layout);
    }
    for (auto& [index, layout] : _laidOut)
        if (std::none_of(shown.begin(), shown.end(),
                         [&](const auto& s) { return s.second == layout; }))
            g_object_unref(layout);
    // The references move over with the pointers, so the layouts that stay are neither released
    // nor counted twice.
    _laidOut = std::move(shown);

    // Read again after the drawing, which may have turned estimated heights into measured ones.
    const int content = _pieces.Total();
    if (content > area.height) {
        // A thin bar along the right edge: where the view lies in the text.
        const double thumb = std::max(8.0, double(area.height) * area.height / content);
        // For an area 200 high and 800 of content the thumb is 50; at scroll 300 of 600 it starts
        // 75 below the top.
        const double barTop = area.y + (area.height - thumb) *
                                           std::min(_scroll, content - area.height) /
                                           std::max(1, content - area.height);
        SetSource(cr, ink, 0.4);
        cairo_rectangle(cr, area.GetRight() + 1 - kBarWidth - kBarGap, barTop, kBarWidth, thumb);
        cairo_fill(cr);
    }
    cairo_restore(cr);
    // A short text is laid out again at its next paint (in well under a
    // millisecond) rather than kept: a kept layout costs about 5 KiB a note.
    if (_text.length() < kKeptLayoutFrom)
        Forget();
}
