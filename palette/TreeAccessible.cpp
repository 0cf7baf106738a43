/*
 * Presents the palette's tree to assistive technology through the DrawnTree interface. Attach
 * creates an Items object, which registers itself for the tree, lists the rows when asked and
 * carries out actions on them. Rows are read afresh from the tree at each call; the key given out
 * with a row is its tree item's id, and DrawnAct turns it back into the item.
 */
#include "palette/TreeAccessible.h"

#include <vector>

#include "note/window/NoteBoard.h"
#include "note/window/Tag.h"
#include "palette/MyTreeCtrl.h"
#include "ui/Accessible.h"
#include "ui/Labels.h"

namespace {

// Has to be created with new: it deletes itself when the tree is destroyed.
class Items : public DrawnTree
{
public:
    explicit Items(MyTreeCtrl* tree) : _tree(tree)
    {
        // Whatever changes what the tree shows repaints it, or comes with an
        // event of its own; what changed is told once the program is idle.
        // The tree, not this object: the tree's destructor deletes its items,
        // each with an event, after its destruction has deleted this object.
        MyTreeCtrl* treeCtrl = _tree;
        const auto changed = [treeCtrl](wxEvent& e) {
            // Without Skip these handlers would end the event here, and the tree's own handling,
            // its painting included, would not run.
            e.Skip();
            DrawnTreeChanged(treeCtrl);
        };
        for (const auto& type : {wxEVT_TREE_DELETE_ITEM, wxEVT_TREE_ITEM_EXPANDED,
                                 wxEVT_TREE_ITEM_COLLAPSED, wxEVT_TREE_SEL_CHANGED})
            _tree->Bind(type, changed);
        _tree->Bind(wxEVT_PAINT, changed);
        _tree->Bind(wxEVT_SHOW, changed);
        _tree->Bind(wxEVT_SET_FOCUS, changed);
        _tree->Bind(wxEVT_KILL_FOCUS, changed);
        _tree->Bind(wxEVT_DESTROY, [this](wxWindowDestroyEvent& e) {
            e.Skip();
            // Destroy events travel up from child windows too; one from a child must not end this
            // object while the tree lives on.
            if (e.GetEventObject() != _tree)
                return;
            // The registration goes first, so that it never points to a deleted object. After the
            // delete nothing here may be touched, not even the captures.
            ForgetDrawnTree(_tree);
            delete this;
        });
        SetDrawnTree(_tree, this, Labels::ListBox());
    }

    std::vector<Row> DrawnRows() const override
    {
        std::vector<Row> rows;
        const wxTreeItemId root = _tree->GetRootItem();
        if (!root.IsOk())
            return rows;
        // Depth first with a stack of its own: notes nest without bound.
        std::vector<std::pair<wxTreeItemId, int>> stack;
        // Pushed last to first, so the first child is popped first. For A (open, with A1) and B,
        // the stack gets B, A; A is popped, A1 lands above B, and the rows come out A, A1, B.
        const auto pushChildren = [&](const wxTreeItemId& parent, int level) {
            std::vector<wxTreeItemId> children;
            wxTreeItemIdValue cookie;
            for (wxTreeItemId c = _tree->GetFirstChild(parent, cookie); c.IsOk();
                 c = _tree->GetNextChild(parent, cookie))
                children.push_back(c);
            for (auto it = children.rbegin(); it != children.rend(); ++it)
                stack.emplace_back(*it, level);
        };
        // The root gets no row of its own; its children are level 1.
        pushChildren(root, 1);
        while (!stack.empty()) {
            const auto [item, level] = stack.back();
            stack.pop_back();
            Row row;
            row.key = item.GetID();
            row.name = _tree->GetItemText(item);
            row.level = level;
            row.expandable = _tree->ItemHasChildren(item);
            row.expanded = row.expandable && _tree->IsExpanded(item);
            row.selected = _tree->IsSelected(item);
            row.shown = _tree->GetItemImage(item) == MyTreeCtrl::kImageShown;
            wxRect r;
            // An item without a rectangle is still listed, with screenRect left as Row sets it up.
            if (_tree->GetBoundingRect(item, r, false))
                row.screenRect = wxRect(_tree->ClientToScreen(r.GetPosition()), r.GetSize());
            rows.push_back(row);
            // Children of a closed item are left out, with all below them.
            if (row.expanded)
                pushChildren(item, level + 1);
        }
        return rows;
    }

    void DrawnAct(const void* key, Act act) override
    {
        const wxTreeItemId item(const_cast<void*>(key));
        Tag* tag = _tree->GetTag(item);
        // A tag that is not among the board's notes is left alone, and no change is told.
        if (!tag || !NoteBoard::Notes().Contains(tag))
            return;
        switch (act) {
        case Act::Activate:
            _tree->Present(tag);
            break;
        case Act::ToggleShown:
            // As a click on the item's icon.
            if (tag->IsShown()) {
                // DrawnRows reads the shown state from the item's image, not from the tag, so the
                // item is updated along with the note.
                tag->Show(false);
                _tree->Check(item, false);
            } else {
                _tree->Present(tag);
            }
            break;
        case Act::ToggleExpanded:
            if (_tree->ItemHasChildren(item))
                _tree->Toggle(item);
            break;
        case Act::Select:
            _tree->SelectItem(item);
            _tree->SetFocusedItem(item);
            break;
        }
        DrawnTreeChanged(_tree);
    }

private:
    MyTreeCtrl* _tree;
};

} // namespace

void TreeAccessible::Attach(MyTreeCtrl* tree)
{
    // The pointer is not kept, as the object ends with the tree.
    new Items(tree);
}
