#include "palette/MyFrame.h"

#include <wx/button.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include "app/Labels.h"
#include "app/MyApp.h"
#include "app/StoreSaver.h"
#include "app/ids.h"
#include "note/StoreModel.h"
#include "note/Tag.h"
#include "palette/MyTreeCtrl.h"
#include "res/Images.h"

#include <wx/fileconf.h>

namespace {
// The note of a note event while it is still alive; null once it is gone,
// so that no handler reaches through a stale pointer.
Tag* LiveNote(const wxCommandEvent& event)
{
    const wxObject* object = event.GetEventObject();
    for (Tag* tag : *Tag::GetList())
        if (static_cast<const wxObject*>(tag) == object)
            return tag;
    return nullptr;
}
} // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(MyFrame, wxFrame)
    EVT_BUTTON(ID_BUTTON_CREATE_TAG, MyFrame::OnButtonCreateTag)
    EVT_CLOSE(MyFrame::OnClose)
    wx__DECLARE_EVT0(wxEVT_MY_TAG_HIDE, wxCommandEventHandler(MyFrame::OnTagHide))
    wx__DECLARE_EVT0(wxEVT_MY_TAG_ADDED, wxCommandEventHandler(MyFrame::OnTagAdded))
    wx__DECLARE_EVT0(wxEVT_MY_TAG_DELETED, wxCommandEventHandler(MyFrame::OnTagDeleted))
    wx__DECLARE_EVT0(wxEVT_MY_TAG_REPARENTED, wxCommandEventHandler(MyFrame::OnTagReparented))
    wx__DECLARE_EVT0(wxEVT_MY_TAG_UPDATETEXT, wxCommandEventHandler(MyFrame::OnTagUpdateText))
wxEND_EVENT_TABLE()
// clang-format on

MyFrame::MyFrame(const wxString& title, const wxPoint& pos, const wxSize& size)
    : wxFrame(nullptr, wxID_ANY, title, pos, size,
              wxCAPTION | wxSYSTEM_MENU | wxRESIZE_BORDER | wxCLOSE_BOX)
{
    SetIcons(LoadAppIconBundle());
    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                              wxTAB_TRAVERSAL | wxNO_BORDER);
    auto* column = new wxBoxSizer(wxVERTICAL);

    auto* createBox = new wxStaticBoxSizer(wxVERTICAL, panel, Labels::kCreateBox);
    createButton = new wxButton(createBox->GetStaticBox(), ID_BUTTON_CREATE_TAG,
                                Labels::kCreateButton, wxDefaultPosition, wxSize(140, 30), 0);
    createBox->Add(createButton, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    column->Add(createBox, 0, wxEXPAND | wxALL, 5);

    auto* listBox = new wxStaticBoxSizer(wxVERTICAL, panel, Labels::kListBox);
    treeCtrl = new MyTreeCtrl(listBox->GetStaticBox(), ID_TAG_TREE, wxPoint(0, 0), wxSize(-1, 200));
    listBox->Add(treeCtrl, 1, wxEXPAND | wxALL, 5);
    column->Add(listBox, 1, wxEXPAND | wxALL, 5);

    panel->SetSizer(column);
    column->SetSizeHints(this);
    column->Fit(this);
}

MyFrame::~MyFrame() = default;

void MyFrame::OnButtonCreateTag(wxCommandEvent&)
{
    auto* tag = new Tag(nullptr, wxEmptyString, wxDefaultPosition);
    // Centred on the button on the screen, wherever that puts it.
    const wxRect r = createButton->GetScreenRect();
    const wxPoint topLeft = r.GetTopLeft();
    const wxPoint bottomRight = r.GetBottomRight();
    const int cx = topLeft.x + (bottomRight.x - topLeft.x) / 2;
    const int cy = topLeft.y + (bottomRight.y - topLeft.y) / 2;
    const wxSize size = tag->GetSize();
    tag->MoveTo(wxPoint(cx - size.x / 2, cy - size.y / 2));
    tag->Show(true);
}

void MyFrame::OnClose(wxCloseEvent& event)
{
    if (event.CanVeto() && !_closeBoxEnds) {
        Show(false);
        return;
    }
    event.Skip();
    _shutDown();
}

void MyFrame::EndSession()
{
    // The first close only hides the palette (unless nothing could bring it
    // back, when it ends the program at once); the forced one saves it
    // as it then is.
    if (!IsBeingDeleted() && !_shutDownDone)
        Close(false);
    if (!IsBeingDeleted() && !_shutDownDone)
        Close(true);
}

void MyFrame::_shutDown()
{
    if (_shutDownDone)
        return;
    _shutDownDone = true;
    // The store is written here, once; the saver must not write again for
    // the notes that are closed below.
    StoreSaver::Stop();

    const wxString path = wxFileName(wxGetCwd(), "settings.txt").GetFullPath();
    std::unique_ptr<wxFileConfig> config = StoreModel::OpenSettings(path);
    PaletteRecord palette;
    palette.x = GetPosition().x;
    palette.y = GetPosition().y;
    palette.w = GetSize().x;
    palette.h = GetSize().y;
    palette.show = IsShown();
    StoreModel::WritePalette(*config, palette);
    Tag::SaveTags(*config);

    // The notes go once this handler has returned; the walk is not disturbed.
    for (Tag* tag : *Tag::GetList())
        tag->Close(true);

    if (auto* app = dynamic_cast<MyApp*>(wxTheApp)) {
        app->EndTrayIcon();
        wxLog::SetActiveTarget(app->oldLogTarget);
        if (auto* logWindow = dynamic_cast<wxLogWindow*>(app->logTarget)) {
            wxLogMessage("%s", "logwnd = dynamic_cast<wxLogWindow *>(wxGetApp().logTarget)");
            wxLogMessage("%s", "after logwnd = dynamic_cast<wxLogWindow *>(wxGetApp().logTarget)");
            if (wxFrame* frame = logWindow->GetFrame())
                frame->Destroy();
        }
    }

    // Only now, with every note closed, does the file reach the disk.
    StoreModel::SaveSettings(*config, path);
}

void MyFrame::OnTagAdded(wxCommandEvent& event)
{
    Tag* tag = LiveNote(event);
    if (!tag)
        return;
    // Under the root for now; a nested note's own REPARENTED event moves it.
    const wxTreeItemId item = treeCtrl->AppendNote(treeCtrl->GetRootItem(), tag);
    treeCtrl->Check(item, tag->IsShown());
}

void MyFrame::OnTagDeleted(wxCommandEvent& event)
{
    // The note may be destroyed already: it is only a key here.
    const wxTreeItemId item = treeCtrl->GetItem(event.GetEventObject());
    if (item.IsOk())
        treeCtrl->Delete(item);
    for (Tag* tag : *Tag::GetList())
        tag->CheckChildren();
}

void MyFrame::OnTagHide(wxCommandEvent& event)
{
    Tag* tag = LiveNote(event);
    if (!tag)
        return;
    const wxTreeItemId item = treeCtrl->GetItem(tag);
    if (item.IsOk())
        treeCtrl->Check(item, tag->IsShown());
}

void MyFrame::OnTagReparented(wxCommandEvent& event)
{
    wxLogMessage("%s", "MyFrame::OnTagReparented");
    Tag* tag = LiveNote(event);
    if (!tag)
        return;
    wxTreeItemId newParent = treeCtrl->GetRootItem();
    if (Tag* holder = tag->GetParent()) {
        const wxTreeItemId holderItem = treeCtrl->GetItem(holder);
        if (holderItem.IsOk())
            newParent = holderItem;
    }
    const wxTreeItemId item = treeCtrl->GetItem(tag);
    if (item.IsOk())
        treeCtrl->Reparent(item, newParent);
    else
        treeCtrl->AppendNote(newParent, tag);
}

void MyFrame::OnTagUpdateText(wxCommandEvent& event)
{
    Tag* tag = LiveNote(event);
    if (!tag)
        return;
    const wxTreeItemId item = treeCtrl->GetItem(tag);
    if (item.IsOk())
        treeCtrl->SetItemText(item, tag->GetFirstLine());
}
