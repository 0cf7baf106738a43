#pragma once

// The program's built-in images. They are drawn by scripts/draw_images.py and
// compiled in as XPM data, so no image files need to be installed.

#include <wx/bitmap.h>
#include <wx/bmpbndl.h>
#include <wx/icon.h>
#include <wx/iconbndl.h>
#include <wx/string.h>

// Returns the named image as drawn for screens of `scale` pixels per point,
// or wxNullBitmap for an unknown name or a scale it is not drawn for.
// Names (case-insensitive): "app_icon" (32x32), "app_icon16", "app_icon16fade",
// "btn_resize", "btn_resize_full", "btn_hide" (15x15, and 30x30 at scale 2).
wxBitmap LoadImageBitmap(const wxString& name, int scale = 1);

// Every drawing of the named image, for a window to show the one of its
// screen's scale (the toolkit chooses). Empty for an unknown name.
wxBitmapBundle LoadImageBundle(const wxString& name);

// Icons (case-insensitive): "app_icon" (32x32, or 16x16 when size == 16),
// "app_icon16", "app_icon16fade". Returns an invalid icon for an unknown name.
wxIcon LoadImageIcon(const wxString& name, int size = -1);

// Both sizes of the application icon, for frames.
wxIconBundle LoadAppIconBundle();
