#include "Images.h"

#include "app_icon16.xpm"
#include "app_icon16fade.xpm"
#include "app_icon32.xpm"
#include "btn_hide.xpm"
#include "btn_resize.xpm"
#include "btn_resize_full.xpm"

namespace {

using XpmData = const char* const*;

struct NamedImage
{
    const char* name; // lower case
    XpmData xpm;
    bool isIcon;
};

const NamedImage kImages[] = {
    {"app_icon", app_icon32_xpm, true},
    {"app_icon16", app_icon16_xpm, true},
    {"app_icon16fade", app_icon16fade_xpm, true},
    {"btn_resize", btn_resize_xpm, false},
    {"btn_resize_full", btn_resize_full_xpm, false},
    {"btn_hide", btn_hide_xpm, false},
};

const NamedImage* FindImage(const wxString& name)
{
    const wxString key = name.Lower();
    for (const NamedImage& image : kImages) {
        if (key == image.name) {
            return &image;
        }
    }
    return nullptr;
}

} // namespace

wxBitmap LoadImageBitmap(const wxString& name)
{
    const NamedImage* image = FindImage(name);
    if (image == nullptr) {
        return wxNullBitmap;
    }
    return wxBitmap(image->xpm);
}

wxIcon LoadImageIcon(const wxString& name, int size)
{
    const NamedImage* image = FindImage(name);
    if (image == nullptr || !image->isIcon) {
        return wxIcon();
    }
    XpmData xpm = image->xpm;
    if (xpm == app_icon32_xpm && size == 16) {
        xpm = app_icon16_xpm;
    }
    return wxIcon(xpm);
}

wxIconBundle LoadAppIconBundle()
{
    wxIconBundle bundle;
    bundle.AddIcon(wxIcon(app_icon16_xpm));
    bundle.AddIcon(wxIcon(app_icon32_xpm));
    return bundle;
}
