// The note's strip on a scaled screen: the fold and hide buttons show their
// images as drawn for the screen's scale, pixel for pixel, at the same
// logical size, and the strip keeps to the width of its buttons. The binary
// runs twice (tests/CMakeLists.txt): as the display is, and with GDK_SCALE=2,
// as GTK scales for a screen of twice the pixels per point.
#include <gtest/gtest.h>
#include <wx/image.h>
#include <wx/uiaction.h>

#include <cstdlib>

#include "note/window/Tag.h"
#include "note/window/TagTextCtrl.h"
#include "note/window/TitleStrip.h"
#include "res/Images.h"
#include "tests/NoteFixture.h"
#include "ui/ids.h"

using wxtest::WaitFor;

namespace {

// The scale this run asks GTK for, as GTK reads it at start-up.
int RequestedScale()
{
    const char* scale = std::getenv("GDK_SCALE");
    return scale != nullptr && *scale != '\0' ? std::atoi(scale) : 1;
}

class NoteAtScale : public NoteTest
{
protected:
    // A shown note, and the pointer away from it so that no tooltip covers
    // a button.
    static Tag* NoteWithPointerAway(const wxPoint& pos)
    {
        Tag* tag = ShownNote(pos);
        wxUIActionSimulator().MouseMove(wxPoint(5, 5));
        return tag;
    }
};

} // namespace

TEST_F(NoteAtScale, ButtonsShowTheirImagesDrawnForTheScreensScale)
{
    const int scale = RequestedScale();
    Tag* tag = NoteWithPointerAway(wxPoint(40, 40));
    // GTK took the scale asked for: this run checks what it means to.
    ASSERT_EQ(tag->GetContentScaleFactor(), scale);
    const wxRect fold = PartOnScreen(tag, Tag::Part::Fold);
    const wxRect hide = PartOnScreen(tag, Tag::Part::Hide);
    EXPECT_TRUE(wxtest::ComesToShowImage(fold, "btn_resize", scale));
    EXPECT_TRUE(wxtest::ComesToShowImage(hide, "btn_hide", scale));

    // A note taken in turns the fold image red; once it is given back, the
    // plain image returns. Both at the screen's scale.
    // (GTK's screen at scale 2 is 800x600 of its pixels.)
    Tag* held = ShownNote(wxPoint(40, 460));
    tag->SetOpen(true);
    ASSERT_TRUE(tag->Takein(held, false));
    EXPECT_TRUE(wxtest::ComesToShowImage(fold, "btn_resize_full", scale));
    tag->Discharge(held);
    EXPECT_TRUE(wxtest::ComesToShowImage(fold, "btn_resize", scale));
}

TEST_F(NoteAtScale, StripKeepsToTheLogicalSizeOfItsImages)
{
    Tag* tag = NoteWithPointerAway(wxPoint(40, 40));
    ASSERT_EQ(tag->GetContentScaleFactor(), RequestedScale());
    // Each button keeps the image's own logical size and a little room
    // around it, which a larger drawing for a scaled screen does not change.
    const wxSize image = LoadImageBitmap("btn_resize").GetSize();
    const wxRect foldRect = PartOnScreen(tag, Tag::Part::Fold);
    const wxRect hideRect = PartOnScreen(tag, Tag::Part::Hide);
    const wxRect stripRect = PartOnScreen(tag, Tag::Part::Strip);
    EXPECT_GE(foldRect.height, image.y);
    EXPECT_LT(foldRect.height, image.y + 8);
    EXPECT_GE(foldRect.width, image.x);
    EXPECT_LT(foldRect.width, image.x + 8);

    // The buttons and the plain strip below them make one column as wide as
    // the buttons, with the text right of it.
    EXPECT_EQ(hideRect.width, foldRect.width);
    EXPECT_EQ(stripRect.width, foldRect.width);
    EXPECT_EQ(hideRect.x, foldRect.x);
    EXPECT_EQ(stripRect.x, foldRect.x);
    EXPECT_EQ(hideRect.y, foldRect.GetBottom() + 1);
    EXPECT_EQ(stripRect.y, hideRect.GetBottom() + 1);
    EXPECT_EQ(PartOnScreen(tag, Tag::Part::Text).x, foldRect.GetRight() + 1);
}
