/*
 * Lets assistive technology read the program's windows through ATK, including the text, buttons
 * and trees that windows draw themselves. The setters attach their data to the GTK widget under a
 * key, and the widget frees it; the ATK callbacks go from an accessible object to its widget, then
 * to that data, and answer from it. Buttons and tree rows get small accessible objects of their
 * own when these are first needed. News goes the other way: the program reports a change to a text
 * or tree, and the difference from what was last told goes out as signals. While the bridge is off
 * no data is attached.
 */
#include <gtk/gtk.h>
#include <wx/window.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "note/model/Translation.h"
#include "ui/Accessible.h"
#include "ui/TextAt.h"

namespace {
// Whether assistive technology can reach the program at all: the bridge to
// AT-SPI is switched off by NO_AT_BRIDGE=1. Without it, naming a widget
// would only make GTK build its accessible object (several KiB a note).
bool BridgeOn()
{
    // Read once, at the first call, so a later change of the variable has no effect. The value
    // counts as a number: "1" switches the bridge off, while unset, "0" or "yes" (which atoi reads
    // as 0) leaves it on.
    static const bool on = [] {
        const char* off = std::getenv("NO_AT_BRIDGE");
        return !(off && std::atoi(off) == 1);
    }();
    return on;
}
} // namespace

// A null window, or one whose GTK widget does not exist yet, is passed over without a word, so a
// name given too early is lost.
void SetAccessibleName(wxWindow* win, const wxString& name)
{
    // The toolkit has no accessibility of its own on GTK; GTK's widgets
    // speak through ATK.
    if (!BridgeOn())
        return;
    GtkWidget* widget = win ? win->GetHandle() : nullptr;
    if (!widget)
        return;
    // Asking for the accessible object makes it if there is none, with the type that the widget's
    // class has at that moment.
    if (AtkObject* accessible = gtk_widget_get_accessible(widget))
        atk_object_set_name(accessible, name.utf8_str());
}

#include <gtk/gtk-a11y.h>

namespace {

// Keys of the data kept on a widget share one namespace per object, so each kind of drawn content
// needs a string of its own.
const char* const kButtonsKey = "mokurenp-drawn-buttons";

// What a window keeps of its drawn buttons: their descriptions and, once
// assistive technology asked for them, their accessible objects.
struct DrawnButtons
{
    // The position in this list is the button's identity: its accessible object keeps only that
    // index.
    std::vector<DrawnButton> buttons;
    // Empty until a button is first asked for, then as long as `buttons`, with null for those not
    // asked for yet. Each entry that is set holds one reference of its own.
    std::vector<AtkObject*> objects;

    // Only the list's own references are given up. An object that the bridge still holds lives on,
    // and Described must cope with it.
    ~DrawnButtons()
    {
        for (AtkObject* object : objects)
            if (object)
                g_object_unref(object);
    }
};

// Null for a null widget as well as for one without drawn buttons, so callers can pass on a weak
// pointer that has been cleared.
DrawnButtons* ButtonsOf(GtkWidget* widget)
{
    return widget ? static_cast<DrawnButtons*>(g_object_get_data(G_OBJECT(widget), kButtonsKey))
                  : nullptr;
}

// The accessible object of one drawn button.
struct DrawnButtonObject
{
    // Has to stay the first field: GObject treats a pointer to this struct as a pointer to its
    // parent, and the casts below rely on the shared address. GObject allocates the struct as
    // zeroed memory and runs no C++ constructor, so the fields must be plain ones.
    AtkObject parent;
    // A weak pointer, set to null by GObject when the widget goes.
    GtkWidget* widget;
    int index;
};
struct DrawnButtonObjectClass
{
    AtkObjectClass parent;
};

// Looks the description up anew at each call instead of keeping a pointer to it, since the list
// may be replaced or go while the object lives. Null when the widget has gone or the list is now
// too short for the index.
const DrawnButton* Described(AtkObject* object)
{
    auto* self = reinterpret_cast<DrawnButtonObject*>(object);
    DrawnButtons* all = ButtonsOf(self->widget);
    if (!all || self->index >= int(all->buttons.size()))
        return nullptr;
    return &all->buttons[size_t(self->index)];
}

// The caller owns the returned set. With the widget gone the set holds DEFUNCT alone, which tells
// the reader to drop the object.
AtkStateSet* ButtonStates(AtkObject* object)
{
    AtkStateSet* states = atk_state_set_new();
    auto* self = reinterpret_cast<DrawnButtonObject*>(object);
    if (!self->widget) {
        atk_state_set_add_state(states, ATK_STATE_DEFUNCT);
        return states;
    }
    atk_state_set_add_state(states, ATK_STATE_ENABLED);
    atk_state_set_add_state(states, ATK_STATE_SENSITIVE);
    if (gtk_widget_get_visible(self->widget))
        atk_state_set_add_state(states, ATK_STATE_VISIBLE);
    if (gtk_widget_get_mapped(self->widget))
        atk_state_set_add_state(states, ATK_STATE_SHOWING);
    return states;
}

// Counts back from the end of the parent's children, where WindowCount puts the buttons after the
// real widgets. With 2 widgets and 3 buttons, button 1 is at 5 - 3 + 1 = 3.
int ButtonIndexInParent(AtkObject* object)
{
    auto* self = reinterpret_cast<DrawnButtonObject*>(object);
    AtkObject* parent = atk_object_get_parent(object);
    DrawnButtons* all = ButtonsOf(self->widget);
    if (!parent || !all)
        return -1;
    return atk_object_get_n_accessible_children(parent) - int(all->buttons.size()) + self->index;
}

// The place is asked for at each call, so it follows a window that moves. A button that is no
// longer described gives the empty rectangle, all zeros.
void ButtonExtents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height,
                   AtkCoordType)
{
    const DrawnButton* button = Described(ATK_OBJECT(component));
    const wxRect r = button ? button->screenRect() : wxRect();
    *x = r.x;
    *y = r.y;
    *width = r.width;
    *height = r.height;
}

// TRUE means that the click is on its way, not that it has been done.
gboolean ButtonClick(AtkAction* action, gint i)
{
    const DrawnButton* button = Described(ATK_OBJECT(action));
    if (!button || i != 0)
        return FALSE;
    // Not from inside the bridge's call: the click may hide the window.
    std::function<void()> click = button->click;
    // The idle source owns a copy of the callback, so the click still has something to run if the
    // description goes first. Returning G_SOURCE_REMOVE makes it run once, and the last argument
    // then deletes the copy.
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        new std::function<void()>(std::move(click)),
        [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
    return TRUE;
}

void InitComponent(gpointer component, gpointer)
{
    static_cast<AtkComponentIface*>(component)->get_extents = ButtonExtents;
}

void InitAction(gpointer action, gpointer)
{
    auto* iface = static_cast<AtkActionIface*>(action);
    iface->do_action = ButtonClick;
    // One action only, so ButtonClick accepts index 0 and nothing else.
    iface->get_n_actions = [](AtkAction*) -> gint { return 1; };
    iface->get_name = [](AtkAction*, gint) -> const gchar* { return "click"; };
    // What a screen reader says of the action, in the interface's language.
    iface->get_localized_name = [](AtkAction*, gint) -> const gchar* {
        return Translation::Tr("クリック");
    };
}

// The weak pointer is the address of a field in this object. It has to be taken back before the
// memory goes, or the widget would later write null into freed memory.
void ButtonFinalize(GObject* object)
{
    auto* self = reinterpret_cast<DrawnButtonObject*>(object);
    if (self->widget)
        g_object_remove_weak_pointer(G_OBJECT(self->widget),
                                     reinterpret_cast<gpointer*>(&self->widget));
    // Finds the parent from the object's actual class, which is right as long as no type derives
    // from this one; a derived type would make this function call itself.
    G_OBJECT_CLASS(g_type_class_peek_parent(G_OBJECT_GET_CLASS(object)))->finalize(object);
}

// GLib knows a type by its name for the whole run and lets it be registered only once, hence the
// static. Both interfaces are added inside the initializer, so they are in place before the first
// object can be made.
GType DrawnButtonType()
{
    static const GType type = [] {
        GTypeInfo info = {};
        info.class_size = sizeof(DrawnButtonObjectClass);
        info.instance_size = sizeof(DrawnButtonObject);
        info.class_init = [](gpointer klass, gpointer) {
            G_OBJECT_CLASS(klass)->finalize = ButtonFinalize;
            ATK_OBJECT_CLASS(klass)->ref_state_set = ButtonStates;
            ATK_OBJECT_CLASS(klass)->get_index_in_parent = ButtonIndexInParent;
        };
        const GType t =
            g_type_register_static(ATK_TYPE_OBJECT, "MokurenpDrawnButton", &info, GTypeFlags(0));
        const GInterfaceInfo component = {InitComponent, nullptr, nullptr};
        g_type_add_interface_static(t, ATK_TYPE_COMPONENT, &component);
        const GInterfaceInfo action = {InitAction, nullptr, nullptr};
        g_type_add_interface_static(t, ATK_TYPE_ACTION, &action);
        return t;
    }();
    return type;
}

// The caller gets the one reference that g_object_new gives; WindowChild keeps it in DrawnButtons.
// The name is copied here, once, while place and click are looked up when needed.
AtkObject* NewButtonObject(GtkWidget* widget, AtkObject* parent, int index, const wxString& name)
{
    auto* object = static_cast<AtkObject*>(g_object_new(DrawnButtonType(), nullptr));
    auto* self = reinterpret_cast<DrawnButtonObject*>(object);
    self->widget = widget;
    self->index = index;
    g_object_add_weak_pointer(G_OBJECT(widget), reinterpret_cast<gpointer*>(&self->widget));
    atk_object_set_role(object, ATK_ROLE_PUSH_BUTTON);
    atk_object_set_name(object, name.utf8_str());
    atk_object_set_parent(object, parent);
    return object;
}

// Runs `what` once the bridge's call has returned.
void Later(std::function<void()> what)
{
    // The source owns a heap copy of `what` and deletes it after the single run. Whatever `what`
    // captures must still be valid then, or be able to tell that it is not, as WidgetRef can.
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        new std::function<void()>(std::move(what)),
        [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

// A weak pointer to a widget that clears itself when the widget goes.
struct WidgetRef
{
    // GObject stores the address of this field to clear it, which is why the struct cannot be
    // copied and is shared through a shared_ptr instead.
    GtkWidget* widget = nullptr;
    explicit WidgetRef(GtkWidget* w) : widget(w)
    {
        if (widget)
            g_object_add_weak_pointer(G_OBJECT(widget), reinterpret_cast<gpointer*>(&widget));
    }
    ~WidgetRef()
    {
        if (widget)
            g_object_remove_weak_pointer(G_OBJECT(widget), reinterpret_cast<gpointer*>(&widget));
    }
    WidgetRef(const WidgetRef&) = delete;
    WidgetRef& operator=(const WidgetRef&) = delete;
};

// ---------------------------------------------------------------------------
// A drawn text.

const char* const kTextKey = "mokurenp-drawn-text";

struct DrawnTextData
{
    DrawnText source;
    // The text as assistive technology last heard of it.
    wxString told;
};

// The widget of a GTK accessible object is null once it has been destroyed, so callbacks on a
// leftover object get null here and answer as for an empty text.
DrawnTextData* TextOf(AtkText* text)
{
    GtkWidget* widget = gtk_accessible_get_widget(GTK_ACCESSIBLE(text));
    return widget ? static_cast<DrawnTextData*>(g_object_get_data(G_OBJECT(widget), kTextKey))
                  : nullptr;
}

// Asks the window each time and keeps no copy. Two calls in one callback could therefore see
// different texts, so callers that need offsets and characters to agree call it once.
wxString TextNow(AtkText* text)
{
    DrawnTextData* data = TextOf(text);
    return data && data->source.text ? data->source.text() : wxString();
}

// Offsets count characters, not UTF-8 bytes, and are clamped instead of refused. With "abcde", 2
// to -1 gives "cde" (a negative end means the end of the text), 4 to 2 gives "" and 9 to 12 gives
// "". The caller frees the result with g_free.
gchar* Utf8(const wxString& text, long start, long end)
{
    const long n = long(text.length());
    start = std::max(0L, std::min(start, n));
    end = end < 0 ? n : std::max(start, std::min(end, n));
    return g_strdup(text.Mid(size_t(start), size_t(end - start)).utf8_str().data());
}

gchar* TextGetText(AtkText* text, gint start, gint end)
{
    return Utf8(TextNow(text), start, end);
}

gint TextCount(AtkText* text)
{
    return gint(TextNow(text).length());
}

// An offset before the start or at the end or beyond gives 0, ATK's answer for no character.
gunichar TextCharAt(AtkText* text, gint offset)
{
    const wxString t = TextNow(text);
    return offset >= 0 && size_t(offset) < t.length() ? gunichar(wxUniChar(t[size_t(offset)])) : 0;
}

gint TextCaret(AtkText* text)
{
    DrawnTextData* data = TextOf(text);
    return data && data->source.caret ? gint(data->source.caret()) : -1;
}

// A boundary that is not listed falls through to single characters, as ATK_TEXT_BOUNDARY_CHAR
// does.
TextAt::Boundary BoundaryOf(AtkTextBoundary b)
{
    switch (b) {
    case ATK_TEXT_BOUNDARY_WORD_START:
        return TextAt::Boundary::WordStart;
    case ATK_TEXT_BOUNDARY_WORD_END:
        return TextAt::Boundary::WordEnd;
    case ATK_TEXT_BOUNDARY_SENTENCE_START:
        return TextAt::Boundary::SentenceStart;
    case ATK_TEXT_BOUNDARY_SENTENCE_END:
        return TextAt::Boundary::SentenceEnd;
    case ATK_TEXT_BOUNDARY_LINE_START:
        return TextAt::Boundary::LineStart;
    case ATK_TEXT_BOUNDARY_LINE_END:
        return TextAt::Boundary::LineEnd;
    case ATK_TEXT_BOUNDARY_CHAR:
        break;
    }
    return TextAt::Boundary::Char;
}

// Shared by the three older ATK calls, which differ only in `which`. The text is read once, so
// that the offsets given back belong to the very string returned.
gchar* Stretch(AtkText* text, TextAt::Range (*which)(const wxString&, long, TextAt::Boundary),
               gint offset, AtkTextBoundary boundary, gint* start, gint* end)
{
    const wxString t = TextNow(text);
    const TextAt::Range r = which(t, offset, BoundaryOf(boundary));
    *start = gint(r.start);
    *end = gint(r.end);
    return Utf8(t, r.start, r.end);
}

gchar* TextAtOffset(AtkText* text, gint offset, AtkTextBoundary boundary, gint* start, gint* end)
{
    return Stretch(text, TextAt::At, offset, boundary, start, end);
}
gchar* TextBefore(AtkText* text, gint offset, AtkTextBoundary boundary, gint* start, gint* end)
{
    return Stretch(text, TextAt::Before, offset, boundary, start, end);
}
gchar* TextAfter(AtkText* text, gint offset, AtkTextBoundary boundary, gint* start, gint* end)
{
    return Stretch(text, TextAt::After, offset, boundary, start, end);
}

// The newer ATK call, which names a unit instead of a boundary. Lines and paragraphs both become
// TextAt's line, and an unlisted granularity becomes a character.
gchar* TextStringAt(AtkText* text, gint offset, AtkTextGranularity granularity, gint* start,
                    gint* end)
{
    TextAt::Unit unit = TextAt::Unit::Char;
    switch (granularity) {
    case ATK_TEXT_GRANULARITY_WORD:
        unit = TextAt::Unit::Word;
        break;
    case ATK_TEXT_GRANULARITY_SENTENCE:
        unit = TextAt::Unit::Sentence;
        break;
    case ATK_TEXT_GRANULARITY_LINE:
    case ATK_TEXT_GRANULARITY_PARAGRAPH:
        unit = TextAt::Unit::Line;
        break;
    case ATK_TEXT_GRANULARITY_CHAR:
        break;
    }
    const wxString t = TextNow(text);
    const TextAt::Range r = TextAt::UnitAt(t, offset, unit);
    *start = gint(r.start);
    *end = gint(r.end);
    return Utf8(t, r.start, r.end);
}

// Without a charRect callback, or without data, the answer is an empty rectangle.
void TextExtents(AtkText* text, gint offset, gint* x, gint* y, gint* width, gint* height,
                 AtkCoordType)
{
    DrawnTextData* data = TextOf(text);
    const wxRect r = data && data->source.charRect ? data->source.charRect(offset) : wxRect();
    *x = r.x;
    *y = r.y;
    *width = r.width;
    *height = r.height;
}

void InitText(gpointer iface, gpointer)
{
    auto* text = static_cast<AtkTextIface*>(iface);
    text->get_text = TextGetText;
    text->get_character_count = TextCount;
    text->get_character_at_offset = TextCharAt;
    text->get_caret_offset = TextCaret;
    // The text can be read but not steered from outside: moving the caret is refused, and no
    // selection or attributes are reported. The out parameters are still filled, so a caller does
    // not read uninitialised offsets.
    text->set_caret_offset = [](AtkText*, gint) -> gboolean { return FALSE; };
    text->get_text_at_offset = TextAtOffset;
    text->get_text_before_offset = TextBefore;
    text->get_text_after_offset = TextAfter;
    text->get_string_at_offset = TextStringAt;
    text->get_character_extents = TextExtents;
    text->get_n_selections = [](AtkText*) -> gint { return 0; };
    text->get_selection = [](AtkText*, gint, gint* start, gint* end) -> gchar* {
        *start = *end = 0;
        return nullptr;
    };
    text->get_run_attributes = [](AtkText*, gint, gint* start, gint* end) -> AtkAttributeSet* {
        *start = 0;
        *end = 0;
        return nullptr;
    };
    text->get_default_attributes = [](AtkText*) -> AtkAttributeSet* { return nullptr; };
}

// ---------------------------------------------------------------------------
// A drawn tree and its items.

const char* const kTreeKey = "mokurenp-drawn-tree";

struct DrawnTreeData
{
    // Null after ForgetDrawnTree, while this data stays on the widget until the widget goes.
    DrawnTree* tree = nullptr;
    wxString name;
    // The rows as they are now, once asked for since the last change.
    std::vector<DrawnTree::Row> rows;
    // From a row's key to its position in `rows`. It is rebuilt together with `rows` and is only
    // good while `fresh` is true.
    std::unordered_map<const void*, size_t> index;
    bool fresh = false;
    // The rows as assistive technology last heard of them.
    std::vector<DrawnTree::Row> told;
    // A call of TellTree is queued, so further changes need not queue another.
    bool telling = false;
    // The tree's window, and the accessible objects of its items.
    GtkWidget* widget = nullptr;
    // Holds one reference for each object. Keyed by item and not by row, so an object follows its
    // item when rows above it come or go.
    std::unordered_map<const void*, AtkObject*> items;

    ~DrawnTreeData();
};

DrawnTreeData* TreeDataOf(GtkWidget* widget)
{
    return widget ? static_cast<DrawnTreeData*>(g_object_get_data(G_OBJECT(widget), kTreeKey))
                  : nullptr;
}

// Reads the tree only when a change has been reported since the last reading; a run of questions
// from the bridge costs one DrawnRows. The result refers to `rows` itself, so a later call that
// reads anew overwrites what a caller still looks at. Without a tree the list is empty.
const std::vector<DrawnTree::Row>& RowsOf(DrawnTreeData* data)
{
    if (!data->fresh) {
        data->rows = data->tree ? data->tree->DrawnRows() : std::vector<DrawnTree::Row>();
        data->index.clear();
        for (size_t i = 0; i < data->rows.size(); ++i)
            data->index[data->rows[i].key] = i;
        data->fresh = true;
    }
    return data->rows;
}

// The row of `key` now, or null.
const DrawnTree::Row* RowOf(DrawnTreeData* data, const void* key, size_t* at = nullptr)
{
    // Has to come first: it brings `index` up to date before the search. The pointer returned is
    // good until the rows are next read.
    RowsOf(data);
    const auto it = data->index.find(key);
    if (it == data->index.end())
        return nullptr;
    if (at)
        *at = it->second;
    return &data->rows[it->second];
}

struct TreeItemObject
{
    AtkObject parent;
    GtkWidget* widget;
    // Used as an identity to look up and hand back to the tree; it is not followed here, so it may
    // outlast the item.
    const void* key;
};
struct TreeItemObjectClass
{
    AtkObjectClass parent;
};

TreeItemObject* ItemOf(gpointer object)
{
    return reinterpret_cast<TreeItemObject*>(object);
}

// `tree` is filled even when the answer is null, but `at` only when the row was found, so callers
// give it a starting value.
const DrawnTree::Row* ItemRow(gpointer object, DrawnTreeData** tree = nullptr, size_t* at = nullptr)
{
    TreeItemObject* self = ItemOf(object);
    DrawnTreeData* data = TreeDataOf(self->widget);
    if (tree)
        *tree = data;
    return data ? RowOf(data, self->key, at) : nullptr;
}

// An item is defunct when its window has gone, its tree was forgotten or its key is no longer
// among the rows, which also happens when an item above it is collapsed.
AtkStateSet* ItemStates(AtkObject* object)
{
    AtkStateSet* states = atk_state_set_new();
    TreeItemObject* self = ItemOf(object);
    const DrawnTree::Row* row = ItemRow(object);
    if (!row) {
        atk_state_set_add_state(states, ATK_STATE_DEFUNCT);
        return states;
    }
    for (AtkStateType s : {ATK_STATE_ENABLED, ATK_STATE_SENSITIVE, ATK_STATE_SELECTABLE,
                           ATK_STATE_FOCUSABLE, ATK_STATE_TRANSIENT, ATK_STATE_CHECKABLE})
        atk_state_set_add_state(states, s);
    if (gtk_widget_get_visible(self->widget))
        atk_state_set_add_state(states, ATK_STATE_VISIBLE);
    if (gtk_widget_get_mapped(self->widget))
        atk_state_set_add_state(states, ATK_STATE_SHOWING);
    if (row->selected) {
        // The tree's widget has the keyboard focus for all its items, so the focused item is the
        // selected one while the widget has the focus.
        atk_state_set_add_state(states, ATK_STATE_SELECTED);
        if (gtk_widget_has_focus(self->widget))
            atk_state_set_add_state(states, ATK_STATE_FOCUSED);
    }
    if (row->expandable) {
        atk_state_set_add_state(states, ATK_STATE_EXPANDABLE);
        atk_state_set_add_state(states, row->expanded ? ATK_STATE_EXPANDED : ATK_STATE_COLLAPSED);
    }
    // Checked: the note is shown.
    if (row->shown)
        atk_state_set_add_state(states, ATK_STATE_CHECKED);
    return states;
}

int ItemIndex(AtkObject* object)
{
    size_t at = 0;
    return ItemRow(object, nullptr, &at) ? int(at) : -1;
}

AtkAttributeSet* ItemAttributes(AtkObject* object)
{
    const DrawnTree::Row* row = ItemRow(object);
    if (!row)
        return nullptr;
    // The caller frees the list with ATK's own function, which uses g_free on the attribute, its
    // name and its value. All three must therefore come from GLib's allocator.
    auto* level = static_cast<AtkAttribute*>(g_malloc(sizeof(AtkAttribute)));
    level->name = g_strdup("level");
    level->value = g_strdup_printf("%d", row->level);
    return g_slist_prepend(nullptr, level);
}

AtkObject* ItemObject(DrawnTreeData* data, const DrawnTree::Row& r);

AtkRelationSet* ItemRelations(AtkObject* object)
{
    AtkRelationSet* relations = atk_relation_set_new();
    DrawnTreeData* data = nullptr;
    size_t at = 0;
    const DrawnTree::Row* row = ItemRow(object, &data, &at);
    AtkObject* tree = row ? gtk_widget_get_accessible(data->widget) : nullptr;
    if (!tree)
        return relations;
    // An item is the child of the nearest item above it one level up; an
    // item of the first level, of the tree.
    AtkObject* parent = tree;
    // Searches upwards from the row above. With levels 1, 2, 2, 1, 2, the item at 2 passes over
    // row 1 and finds row 0, and the item at 4 finds row 3. A first-level item looks for level 0,
    // finds none and keeps the tree.
    for (size_t i = at; i-- > 0;)
        if (data->rows[i].level == row->level - 1) {
            parent = ItemObject(data, data->rows[i]);
            break;
        }
    atk_relation_set_add_relation_by_type(relations, ATK_RELATION_NODE_CHILD_OF, parent);
    return relations;
}

void ItemExtents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height, AtkCoordType)
{
    const DrawnTree::Row* row = ItemRow(component);
    const wxRect r = row ? row->screenRect : wxRect();
    *x = r.x;
    *y = r.y;
    *width = r.width;
    *height = r.height;
}

// The actions of an item, in this order; an item without children has no
// third.
const DrawnTree::Act kItemActs[] = {DrawnTree::Act::Activate, DrawnTree::Act::ToggleShown,
                                    DrawnTree::Act::ToggleExpanded};
// Stands beside kItemActs index by index, so both must change together. These are fixed names; the
// translated ones come from get_localized_name.
const char* const kItemActNames[] = {"activate", "toggle", "expand or contract"};

gint ItemActionCount(AtkAction* action)
{
    const DrawnTree::Row* row = ItemRow(action);
    // Leaving out the third action by count alone works because ToggleExpanded is last in
    // kItemActs.
    return row ? (row->expandable ? 3 : 2) : 0;
}

gboolean ItemDo(AtkAction* action, gint i)
{
    if (i < 0 || i >= ItemActionCount(action))
        return FALSE;
    TreeItemObject* self = ItemOf(action);
    // Only a weak widget pointer and the key travel to the later call. A pointer to the data or
    // the row could be stale by then.
    auto widget = std::make_shared<WidgetRef>(self->widget);
    const void* key = self->key;
    const DrawnTree::Act act = kItemActs[i];
    // Not from inside the bridge's call: the action may show windows.
    Later([widget, key, act] {
        // Everything is looked up again, since the window may have gone, the tree been forgotten
        // or the item been removed in the meantime; the action is then dropped.
        if (DrawnTreeData* data = TreeDataOf(widget->widget))
            if (data->tree && RowOf(data, key))
                data->tree->DrawnAct(key, act);
    });
    return TRUE;
}

void InitItemAction(gpointer iface, gpointer)
{
    auto* action = static_cast<AtkActionIface*>(iface);
    action->do_action = ItemDo;
    action->get_n_actions = ItemActionCount;
    action->get_name = [](AtkAction* a, gint i) -> const gchar* {
        return i >= 0 && i < ItemActionCount(a) ? kItemActNames[i] : nullptr;
    };
    action->get_localized_name = [](AtkAction* a, gint i) -> const gchar* {
        if (i < 0 || i >= ItemActionCount(a))
            return nullptr;
        switch (kItemActs[i]) {
        case DrawnTree::Act::Activate:
            return Translation::Tr("前面に出す");
        case DrawnTree::Act::ToggleShown:
            return Translation::Tr("表示・非表示");
        case DrawnTree::Act::ToggleExpanded:
            return Translation::Tr("開く・閉じる");
        // Not in kItemActs, so it is not reached; selecting goes through the tree's selection
        // interface.
        case DrawnTree::Act::Select:
            break;
        }
        return nullptr;
    };
}

void InitItemComponent(gpointer iface, gpointer)
{
    static_cast<AtkComponentIface*>(iface)->get_extents = ItemExtents;
}

void ItemFinalize(GObject* object)
{
    TreeItemObject* self = ItemOf(object);
    if (self->widget)
        g_object_remove_weak_pointer(G_OBJECT(self->widget),
                                     reinterpret_cast<gpointer*>(&self->widget));
    G_OBJECT_CLASS(g_type_class_peek_parent(G_OBJECT_GET_CLASS(object)))->finalize(object);
}

GType TreeItemType()
{
    static const GType type = [] {
        GTypeInfo info = {};
        info.class_size = sizeof(TreeItemObjectClass);
        info.instance_size = sizeof(TreeItemObject);
        info.class_init = [](gpointer klass, gpointer) {
            G_OBJECT_CLASS(klass)->finalize = ItemFinalize;
            ATK_OBJECT_CLASS(klass)->ref_state_set = ItemStates;
            ATK_OBJECT_CLASS(klass)->get_index_in_parent = ItemIndex;
            ATK_OBJECT_CLASS(klass)->get_attributes = ItemAttributes;
            ATK_OBJECT_CLASS(klass)->ref_relation_set = ItemRelations;
        };
        const GType t =
            g_type_register_static(ATK_TYPE_OBJECT, "MokurenpDrawnTreeItem", &info, GTypeFlags(0));
        const GInterfaceInfo component = {InitItemComponent, nullptr, nullptr};
        g_type_add_interface_static(t, ATK_TYPE_COMPONENT, &component);
        const GInterfaceInfo action = {InitItemAction, nullptr, nullptr};
        g_type_add_interface_static(t, ATK_TYPE_ACTION, &action);
        return t;
    }();
    return type;
}

// The accessible object of the item of row `r`, made when first asked for.
AtkObject* ItemObject(DrawnTreeData* data, const DrawnTree::Row& r)
{
    // A reference to the map's slot, so the assignment below stores the new object in the map. The
    // map keeps the reference from g_object_new and the caller only borrows it; whoever hands the
    // object to ATK as a result adds a reference.
    AtkObject*& object = data->items[r.key];
    if (!object) {
        object = static_cast<AtkObject*>(g_object_new(TreeItemType(), nullptr));
        TreeItemObject* self = ItemOf(object);
        self->widget = data->widget;
        self->key = r.key;
        g_object_add_weak_pointer(G_OBJECT(self->widget),
                                  reinterpret_cast<gpointer*>(&self->widget));
        atk_object_set_role(object, ATK_ROLE_TREE_ITEM);
        atk_object_set_name(object, r.name.utf8_str());
        atk_object_set_parent(object, gtk_widget_get_accessible(data->widget));
    }
    return object;
}

DrawnTreeData::~DrawnTreeData()
{
    for (auto& item : items)
        g_object_unref(item.second);
}

DrawnTreeData* TreeDataOf(AtkObject* tree)
{
    return TreeDataOf(gtk_accessible_get_widget(GTK_ACCESSIBLE(tree)));
}

// The selected row, or -1.
long SelectedRow(DrawnTreeData* data)
{
    // Takes the first selected row: the tree is presented as having at most one.
    const std::vector<DrawnTree::Row>& rows = RowsOf(data);
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].selected)
            return long(i);
    return -1;
}

void InitSelection(gpointer iface, gpointer)
{
    auto* selection = static_cast<AtkSelectionIface*>(iface);
    selection->add_selection = [](AtkSelection* s, gint i) -> gboolean {
        DrawnTreeData* data = TreeDataOf(ATK_OBJECT(s));
        if (!data || !data->tree || i < 0 || size_t(i) >= RowsOf(data).size())
            return FALSE;
        // Runs at once, unlike the actions in ItemDo. The bounds check just before has also
        // brought `rows` up to date, so the key belongs to the row that was meant.
        data->tree->DrawnAct(data->rows[size_t(i)].key, DrawnTree::Act::Select);
        return TRUE;
    };
    selection->clear_selection = [](AtkSelection*) -> gboolean { return FALSE; };
    selection->ref_selection = [](AtkSelection* s, gint i) -> AtkObject* {
        DrawnTreeData* data = TreeDataOf(ATK_OBJECT(s));
        const long row = data ? SelectedRow(data) : -1;
        // With at most one selected item, 0 is the only valid index, and it counts selected items,
        // not rows.
        if (row < 0 || i != 0)
            return nullptr;
        return ATK_OBJECT(g_object_ref(ItemObject(data, data->rows[size_t(row)])));
    };
    selection->get_selection_count = [](AtkSelection* s) -> gint {
        DrawnTreeData* data = TreeDataOf(ATK_OBJECT(s));
        return data && SelectedRow(data) >= 0 ? 1 : 0;
    };
    selection->is_child_selected = [](AtkSelection* s, gint i) -> gboolean {
        DrawnTreeData* data = TreeDataOf(ATK_OBJECT(s));
        // RowsOf must be called before `rows` is read directly; the order of the conditions sees
        // to that and to the bounds.
        return data && i >= 0 && size_t(i) < RowsOf(data).size() && data->rows[size_t(i)].selected;
    };
    selection->remove_selection = [](AtkSelection*, gint) -> gboolean { return FALSE; };
    selection->select_all_selection = [](AtkSelection*) -> gboolean { return FALSE; };
}

// ---------------------------------------------------------------------------
// The accessible object of the toolkit's windows. GTK makes every window's
// object of one type for its class, and the toolkit's windows share one
// class; the type therefore answers for what each window has: its widgets,
// then its drawn buttons and the rows of a drawn tree as children, its
// drawn text as its text, and else as a plain container.

AtkObjectClass* ContainerClass()
{
    // Peeking gives null for a class that does not exist yet. Here it exists, because the callers
    // serve objects of a type derived from it.
    return ATK_OBJECT_CLASS(g_type_class_peek(GTK_TYPE_CONTAINER_ACCESSIBLE));
}

GtkWidget* WidgetOf(AtkObject* object)
{
    return gtk_accessible_get_widget(GTK_ACCESSIBLE(object));
}

gint WindowCount(AtkObject* object)
{
    const gint own = ContainerClass()->get_n_children(object);
    GtkWidget* widget = WidgetOf(object);
    DrawnButtons* all = ButtonsOf(widget);
    DrawnTreeData* tree = TreeDataOf(widget);
    // Widgets, then buttons, then rows: WindowChild takes an index apart in the same order, and
    // the two must agree.
    return own + (all ? gint(all->buttons.size()) : 0) + (tree ? gint(RowsOf(tree).size()) : 0);
}

AtkObject* WindowChild(AtkObject* object, gint i)
{
    // With 1 widget, 2 buttons and 3 rows, index 4 becomes k = 3 after the widget and k = 1 after
    // the buttons, which is the second row. An index past the last row gives null.
    const gint own = ContainerClass()->get_n_children(object);
    if (i < own)
        return ContainerClass()->ref_child(object, i);
    GtkWidget* widget = WidgetOf(object);
    size_t k = size_t(i - own);
    if (DrawnButtons* all = ButtonsOf(widget)) {
        if (k < all->buttons.size()) {
            all->objects.resize(all->buttons.size(), nullptr);
            if (!all->objects[k])
                all->objects[k] = NewButtonObject(widget, object, int(k), all->buttons[k].name);
            // ref_child passes a reference to its caller, so one is added and the list keeps its
            // own.
            return ATK_OBJECT(g_object_ref(all->objects[k]));
        }
        k -= all->buttons.size();
    }
    DrawnTreeData* tree = TreeDataOf(widget);
    if (!tree || k >= RowsOf(tree).size())
        return nullptr;
    return ATK_OBJECT(g_object_ref(ItemObject(tree, tree->rows[k])));
}

AtkStateSet* WindowStates(AtkObject* object)
{
    AtkStateSet* states = ContainerClass()->ref_state_set(object);
    // A tree's items are asked for as they are needed, never all at once.
    if (TreeDataOf(WidgetOf(object)))
        atk_state_set_add_state(states, ATK_STATE_MANAGES_DESCENDANTS);
    return states;
}

GType WindowType()
{
    static const GType type = [] {
        // The type adds no fields, so it takes its parent's sizes, asked of GLib at run time.
        GTypeQuery query;
        g_type_query(GTK_TYPE_CONTAINER_ACCESSIBLE, &query);
        GTypeInfo info = {};
        info.class_size = guint16(query.class_size);
        info.instance_size = guint16(query.instance_size);
        info.class_init = [](gpointer klass, gpointer) {
            ATK_OBJECT_CLASS(klass)->get_n_children = WindowCount;
            ATK_OBJECT_CLASS(klass)->ref_child = WindowChild;
            ATK_OBJECT_CLASS(klass)->ref_state_set = WindowStates;
        };
        const GType t = g_type_register_static(GTK_TYPE_CONTAINER_ACCESSIBLE, "MokurenpWindow",
                                               &info, GTypeFlags(0));
        // Interfaces belong to the type, not to one object, so a window without drawn text offers
        // ATK's text too and answers as an empty one.
        const GInterfaceInfo text = {InitText, nullptr, nullptr};
        g_type_add_interface_static(t, ATK_TYPE_TEXT, &text);
        const GInterfaceInfo selection = {InitSelection, nullptr, nullptr};
        g_type_add_interface_static(t, ATK_TYPE_SELECTION, &selection);
        return t;
    }();
    return type;
}

// Gives the class of `widget` the type above, once, and makes the
// accessible object of `widget`.
AtkObject* AccessibleOf(GtkWidget* widget)
{
    // The type is set on the whole widget class, so it also holds for other windows of that class
    // whose accessible objects are made later. An object that exists already keeps its old type.
    auto* klass = GTK_WIDGET_CLASS(g_type_class_peek(G_OBJECT_TYPE(widget)));
    static GtkWidgetClass* installed = nullptr;
    if (klass != installed) {
        gtk_widget_class_set_accessible_type(klass, WindowType());
        installed = klass;
    }
    return gtk_widget_get_accessible(widget);
}

// Tells assistive technology what changed in the tree since it last heard:
// items gone and come, names, states and the selection.
void TellTree(DrawnTreeData* data)
{
    // Cleared before anything is sent, so that a change reported while signals go out queues
    // another round instead of being lost.
    data->telling = false;
    AtkObject* tree = gtk_widget_get_accessible(data->widget);
    const std::vector<DrawnTree::Row> was = std::move(data->told);
    // A copy: telling may make the bridge ask, and read the rows again.
    const std::vector<DrawnTree::Row> now = RowsOf(data);
    data->told = now;
    // Points into `was`, which therefore has to live to the end of the function.
    std::unordered_map<const void*, const DrawnTree::Row*> before;
    for (const DrawnTree::Row& row : was)
        before[row.key] = &row;
    std::unordered_set<const void*> staying;
    for (const DrawnTree::Row& row : now)
        staying.insert(row.key);
    // Items gone: their objects are defunct and forgotten.
    for (size_t i = was.size(); i-- > 0;) {
        const void* key = was[i].key;
        if (staying.count(key))
            continue;
        const auto it = data->items.find(key);
        AtkObject* object = it != data->items.end() ? it->second : nullptr;
        // The object is null for an item that nobody asked about; the index alone then says which
        // one went.
        g_signal_emit_by_name(tree, "children-changed::remove", guint(i), object);
        if (object) {
            // Told while the map's reference still keeps the object alive; giving it up comes
            // after.
            atk_object_notify_state_change(object, ATK_STATE_DEFUNCT, TRUE);
            g_object_unref(object);
            data->items.erase(it);
        }
    }
    AtkObject* selected = nullptr;
    bool selectionMoved = false;
    // Upwards this time: when the row at i is announced as new, the rows before it have been
    // announced already.
    for (size_t i = 0; i < now.size(); ++i) {
        const DrawnTree::Row& row = now[i];
        const auto old = before.find(row.key);
        if (old == before.end()) {
            g_signal_emit_by_name(tree, "children-changed::add", guint(i),
                                  data->items.count(row.key) ? data->items[row.key] : nullptr);
            if (row.selected) {
                selectionMoved = true;
                selected = ItemObject(data, row);
            }
            continue;
        }
        const DrawnTree::Row& then = *old->second;
        if (then.selected != row.selected)
            selectionMoved = true;
        // Makes the object if need be, as active-descendant-changed has to carry one. Coming
        // before the search below, it also lets the new object's selected state be told.
        if (row.selected)
            selected = ItemObject(data, row);
        const auto it = data->items.find(row.key);
        // No object means that nobody has asked about this item, so there is nobody to tell of its
        // name or states.
        if (it == data->items.end())
            continue;
        AtkObject* object = it->second;
        if (then.name != row.name)
            atk_object_set_name(object, row.name.utf8_str());
        if (then.expanded != row.expanded) {
            // Two separate states in ATK that are opposites here, so each change is told as a
            // pair.
            atk_object_notify_state_change(object, ATK_STATE_EXPANDED, row.expanded);
            atk_object_notify_state_change(object, ATK_STATE_COLLAPSED, !row.expanded);
        }
        if (then.shown != row.shown)
            atk_object_notify_state_change(object, ATK_STATE_CHECKED, row.shown);
        if (then.selected != row.selected)
            atk_object_notify_state_change(object, ATK_STATE_SELECTED, row.selected);
    }
    if (selectionMoved) {
        g_signal_emit_by_name(tree, "selection-changed");
        if (selected)
            g_signal_emit_by_name(tree, "active-descendant-changed", selected);
    }
}

} // namespace

// The callbacks are kept until the widget goes or a second call replaces them, and what they
// capture must stay valid for as long.
void SetDrawnText(wxWindow* win, DrawnText text)
{
    if (!BridgeOn() || !win || !win->GetHandle())
        return;
    GtkWidget* widget = win->GetHandle();
    auto* data = new DrawnTextData;
    data->source = std::move(text);
    // The starting point for DrawnTextChanged: the text present now is not announced as inserted.
    data->told = data->source.text ? data->source.text() : wxString();
    g_object_set_data_full(G_OBJECT(widget), kTextKey, data,
                           [](gpointer d) { delete static_cast<DrawnTextData*>(d); });
    AccessibleOf(widget);
}

void DrawnTextChanged(wxWindow* win)
{
    GtkWidget* widget = win ? win->GetHandle() : nullptr;
    auto* data = widget ? static_cast<DrawnTextData*>(g_object_get_data(G_OBJECT(widget), kTextKey))
                        : nullptr;
    // Also the way out while the bridge is off, since SetDrawnText then attached nothing.
    if (!data || !data->source.text)
        return;
    const wxString now = data->source.text();
    const wxString was = data->told;
    if (now == was)
        return;
    // Noted before the signals go out, so that a call made in answer to one of them does not tell
    // the same change again.
    data->told = now;
    AtkObject* object = AccessibleOf(widget);
    // An accessible object made before the type was installed has no text interface, and so none
    // of the signals used below.
    if (!ATK_IS_TEXT(object))
        return;
    // The changed stretch: what lies between the common start and end.
    size_t head = 0;
    // From "abcd" to "abXd" the head is 2 and the tail 1, so "c" is removed and "X" inserted, both
    // at 2.
    while (head < now.length() && head < was.length() && now[head] == was[head])
        ++head;
    size_t tail = 0;
    // The tail may not reach into the head. From "aa" to "aaa" the head is 2 and nothing of the
    // old text is left, so the tail stays 0 and one "a" is inserted at 2; an overlap would make
    // the unsigned lengths below wrap around.
    while (tail < now.length() - head && tail < was.length() - head &&
           now[now.length() - 1 - tail] == was[was.length() - 1 - tail])
        ++tail;
    const size_t removed = was.length() - head - tail;
    const size_t inserted = now.length() - head - tail;
    // The window already gives the new text, so the removed characters travel with the signal,
    // taken from the old copy. Removal goes first, so both offsets are right when applied in turn.
    if (removed > 0)
        g_signal_emit_by_name(object, "text-remove", gint(head), gint(removed),
                              was.Mid(head, removed).utf8_str().data());
    if (inserted > 0)
        g_signal_emit_by_name(object, "text-insert", gint(head), gint(inserted),
                              now.Mid(head, inserted).utf8_str().data());
}

namespace {
// The window that a tree draws into: the toolkit's drawing widget inside
// the scrolled window that `win` is made of.
GtkWidget* DrawingWidget(wxWindow* win)
{
    GtkWidget* widget = win ? win->GetHandle() : nullptr;
    // Goes down through single-child containers to the first widget that is none or is empty.
    // Setting, changing and forgetting a tree all use this, as the data is found only on the
    // widget it was attached to.
    while (widget && GTK_IS_BIN(widget) && gtk_bin_get_child(GTK_BIN(widget)))
        widget = gtk_bin_get_child(GTK_BIN(widget));
    return widget;
}
} // namespace

void SetDrawnTree(wxWindow* win, DrawnTree* tree, const wxString& name)
{
    if (!BridgeOn())
        return;
    GtkWidget* widget = DrawingWidget(win);
    if (!widget)
        return;
    auto* data = new DrawnTreeData;
    data->tree = tree;
    data->widget = widget;
    g_object_set_data_full(G_OBJECT(widget), kTreeKey, data,
                           [](gpointer d) { delete static_cast<DrawnTreeData*>(d); });
    AtkObject* object = AccessibleOf(widget);
    atk_object_set_role(object, ATK_ROLE_TREE);
    atk_object_set_name(object, name.utf8_str());
    // Calls DrawnRows at once, so the tree must be able to answer already. What it has now counts
    // as told, and the first change reports only differences.
    data->told = RowsOf(data);
}

void DrawnTreeChanged(wxWindow* win)
{
    if (!BridgeOn())
        return;
    GtkWidget* widget = DrawingWidget(win);
    DrawnTreeData* data = TreeDataOf(widget);
    if (!data)
        return;
    // Before the check of `telling`: each change makes the cached rows stale, even when a round is
    // queued already. Ten changes in a row thus cost one TellTree, which reads the final state.
    data->fresh = false;
    if (data->telling)
        return;
    data->telling = true;
    // The window may be destroyed before the queued call runs; the pointer is then null,
    // TreeDataOf finds nothing and the round is dropped.
    auto ref = std::make_shared<WidgetRef>(widget);
    Later([ref] {
        if (DrawnTreeData* d = TreeDataOf(ref->widget))
            TellTree(d);
    });
}

void ForgetDrawnTree(wxWindow* win)
{
    if (DrawnTreeData* data = TreeDataOf(DrawingWidget(win))) {
        // The data stays on the widget, so items that the bridge still holds can be asked safely:
        // with no tree the rows are empty and the items answer as defunct. `fresh` must be cleared
        // as well, or the cached rows would go on being served.
        data->tree = nullptr;
        data->fresh = false;
    }
}

void SetDrawnButtons(wxWindow* win, std::vector<DrawnButton> buttons)
{
    if (!BridgeOn() || !win || !win->GetHandle())
        return;
    GtkWidget* widget = win->GetHandle();
    auto* all = new DrawnButtons;
    all->buttons = std::move(buttons);
    // A second call replaces the list: GLib deletes the old one, which gives up its accessible
    // objects, and new ones are made when asked for.
    g_object_set_data_full(G_OBJECT(widget), kButtonsKey, all,
                           [](gpointer data) { delete static_cast<DrawnButtons*>(data); });
    AccessibleOf(widget);
}
