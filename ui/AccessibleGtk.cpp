/*
 * Makes buttons that a window paints itself visible to assistive technology through ATK.
 * SetDrawnButtons attaches the descriptions to the GTK widget and gives the widget's class an
 * accessible type that lists them after the real children. The accessible object of a button is
 * made when its child position is first asked for, then kept with the descriptions. It holds only
 * a weakly tracked widget and an index, and looks its description up again on each call, so it can
 * outlive both.
 */
#include <gtk/gtk.h>
#include <wx/window.h>

#include <cstdlib>

#include "ui/Accessible.h"

namespace {
// Whether assistive technology can reach the program at all: the bridge to
// AT-SPI is switched off by NO_AT_BRIDGE=1. Without it, naming a widget
// would only make GTK build its accessible object (several KiB a note).
bool BridgeOn()
{
    // Read once, at the first call; later changes to the variable have no effect. "1" switches the
    // bridge off, while "0", an empty value or no variable leaves it on.
    static const bool on = [] {
        const char* off = std::getenv("NO_AT_BRIDGE");
        return !(off && std::atoi(off) == 1);
    }();
    return on;
}
} // namespace

void SetAccessibleName(wxWindow* win, const wxString& name)
{
    // The toolkit has no accessibility of its own on GTK; GTK's widgets
    // speak through ATK.
    if (!BridgeOn())
        return;
    GtkWidget* widget = win ? win->GetHandle() : nullptr;
    if (!widget)
        return;
    if (AtkObject* accessible = gtk_widget_get_accessible(widget))
        atk_object_set_name(accessible, name.utf8_str());
}

#include <gtk/gtk-a11y.h>

namespace {

const char* const kButtonsKey = "mokurenp-drawn-buttons";

// What a window keeps of its drawn buttons: their descriptions and, once
// assistive technology asked for them, their accessible objects.
struct DrawnButtons
{
    std::vector<DrawnButton> buttons;
    // Runs parallel to `buttons` by index. It stays empty until a child is asked for, and then
    // holds null or one owned reference per button.
    std::vector<AtkObject*> objects;

    // Gives up this list's own references; an object that the bridge still holds lives on and has
    // to cope without its description.
    ~DrawnButtons()
    {
        for (AtkObject* object : objects)
            if (object)
                g_object_unref(object);
    }
};

// Null for a null widget as well as for one that was never given drawn buttons.
DrawnButtons* ButtonsOf(GtkWidget* widget)
{
    return widget ? static_cast<DrawnButtons*>(g_object_get_data(G_OBJECT(widget), kButtonsKey))
                  : nullptr;
}

// The accessible object of one drawn button.
struct DrawnButtonObject
{
    // Has to be the first field: GObject casts between the base and the derived structure at the
    // same address.
    AtkObject parent;
    // Registered as a weak pointer, so GObject sets it to null when the widget goes.
    GtkWidget* widget;
    int index;
};
struct DrawnButtonObjectClass
{
    AtkObjectClass parent;
};

// Null once the widget is gone or its list has become shorter: index 2 finds nothing in a list of
// two. Callers must check, and shouldn't keep the pointer, since it points into a list that can be
// replaced.
const DrawnButton* Described(AtkObject* object)
{
    auto* self = reinterpret_cast<DrawnButtonObject*>(object);
    DrawnButtons* all = ButtonsOf(self->widget);
    if (!all || self->index >= int(all->buttons.size()))
        return nullptr;
    return &all->buttons[size_t(self->index)];
}

// The caller owns the returned set. With the widget gone, the answer is DEFUNCT alone, and the
// widget is not touched.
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
    // Visible is just the widget's own flag; mapped also needs its parents to be shown, so a
    // button can be VISIBLE without SHOWING.
    if (gtk_widget_get_mapped(self->widget))
        atk_state_set_add_state(states, ATK_STATE_SHOWING);
    return states;
}

int ButtonIndexInParent(AtkObject* object)
{
    auto* self = reinterpret_cast<DrawnButtonObject*>(object);
    AtkObject* parent = atk_object_get_parent(object);
    DrawnButtons* all = ButtonsOf(self->widget);
    if (!parent || !all)
        return -1;
    // The parent's count already includes the buttons, so they are taken off to find where they
    // start. With 3 widgets and 2 buttons, index 1 gives 5 - 2 + 1 = 4, the position that
    // WithButtonsChild turns back into button 1.
    return atk_object_get_n_accessible_children(parent) - int(all->buttons.size()) + self->index;
}

void ButtonExtents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height,
                   AtkCoordType)
{
    const DrawnButton* button = Described(ATK_OBJECT(component));
    // Asked of the window at each call, so a moved window needs no update here. A button without a
    // description gets an empty rectangle.
    const wxRect r = button ? button->screenRect() : wxRect();
    *x = r.x;
    *y = r.y;
    *width = r.width;
    *height = r.height;
}

gboolean ButtonClick(AtkAction* action, gint i)
{
    const DrawnButton* button = Described(ATK_OBJECT(action));
    if (!button || i != 0)
        return FALSE;
    // Not from inside the bridge's call: the click may hide the window.
    std::function<void()> click = button->click;
    // The idle source owns a copy of the click on the heap, so the call still works if the list is
    // replaced first. The last function deletes the copy when the source is removed, whether or
    // not it ran.
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        new std::function<void()>(std::move(click)),
        [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
    // Means that the click has been queued, not that it has been carried out.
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
    iface->get_n_actions = [](AtkAction*) -> gint { return 1; };
    iface->get_name = [](AtkAction*, gint) -> const gchar* { return "click"; };
}

void ButtonFinalize(GObject* object)
{
    auto* self = reinterpret_cast<DrawnButtonObject*>(object);
    // Without this, GObject would later write null into the freed object when the widget goes.
    if (self->widget)
        g_object_remove_weak_pointer(G_OBJECT(self->widget),
                                     reinterpret_cast<gpointer*>(&self->widget));
    // Reaches AtkObject's finalize through the object's own class. That holds as long as no type
    // derives from this one; a subclass would make the lookup find this function again.
    G_OBJECT_CLASS(g_type_class_peek_parent(G_OBJECT_GET_CLASS(object)))->finalize(object);
}

GType DrawnButtonType()
{
    // A type name can be registered once per process, so the static keeps the result for later
    // calls.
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

// Returns the first reference, which the caller has to keep or release; WithButtonsChild keeps it
// in `objects`.
AtkObject* NewButtonObject(GtkWidget* widget, AtkObject* parent, int index, const wxString& name)
{
    auto* object = static_cast<AtkObject*>(g_object_new(DrawnButtonType(), nullptr));
    auto* self = reinterpret_cast<DrawnButtonObject*>(object);
    self->widget = widget;
    self->index = index;
    // GObject remembers the address of the field itself, so ButtonFinalize has to withdraw it
    // before the memory goes.
    g_object_add_weak_pointer(G_OBJECT(widget), reinterpret_cast<gpointer*>(&self->widget));
    atk_object_set_role(object, ATK_ROLE_PUSH_BUTTON);
    atk_object_set_name(object, name.utf8_str());
    atk_object_set_parent(object, parent);
    return object;
}

// The accessible object of a window with drawn buttons: a container's,
// with the buttons after its widgets. Windows without drawn buttons answer
// as a plain container.
AtkObjectClass* ContainerClass()
{
    // Peeking gives null for a class that isn't loaded yet. Here the callers are methods of a
    // derived class, whose existence keeps the parent class loaded.
    return ATK_OBJECT_CLASS(g_type_class_peek(GTK_TYPE_CONTAINER_ACCESSIBLE));
}

gint WithButtonsCount(AtkObject* object)
{
    const gint own = ContainerClass()->get_n_children(object);
    DrawnButtons* all = ButtonsOf(gtk_accessible_get_widget(GTK_ACCESSIBLE(object)));
    return own + (all ? gint(all->buttons.size()) : 0);
}

// Positions below `own` go to the container, the rest to the buttons: with 3 widgets, position 4
// is button 1. Past the end the answer is null.
AtkObject* WithButtonsChild(AtkObject* object, gint i)
{
    const gint own = ContainerClass()->get_n_children(object);
    if (i < own)
        return ContainerClass()->ref_child(object, i);
    GtkWidget* widget = gtk_accessible_get_widget(GTK_ACCESSIBLE(object));
    DrawnButtons* all = ButtonsOf(widget);
    const size_t k = size_t(i - own);
    if (!all || k >= all->buttons.size())
        return nullptr;
    // Has to come before the indexing below, as the list starts empty; objects made earlier keep
    // their places.
    all->objects.resize(all->buttons.size(), nullptr);
    if (!all->objects[k])
        all->objects[k] = NewButtonObject(widget, object, int(k), all->buttons[k].name);
    // The caller gets a reference of its own, and the list keeps the one from creation.
    return ATK_OBJECT(g_object_ref(all->objects[k]));
}

GType WithButtonsType()
{
    static const GType type = [] {
        GTypeQuery query;
        // The new type adds no fields, so it takes both sizes from its parent as the type system
        // reports them.
        g_type_query(GTK_TYPE_CONTAINER_ACCESSIBLE, &query);
        GTypeInfo info = {};
        info.class_size = guint16(query.class_size);
        info.instance_size = guint16(query.instance_size);
        info.class_init = [](gpointer klass, gpointer) {
            ATK_OBJECT_CLASS(klass)->get_n_children = WithButtonsCount;
            ATK_OBJECT_CLASS(klass)->ref_child = WithButtonsChild;
        };
        return g_type_register_static(GTK_TYPE_CONTAINER_ACCESSIBLE, "MokurenpWithDrawnButtons",
                                      &info, GTypeFlags(0));
    }();
    return type;
}

} // namespace

void SetDrawnButtons(wxWindow* win, std::vector<DrawnButton> buttons)
{
    // With the bridge off or no native widget, the descriptions are simply dropped.
    if (!BridgeOn() || !win || !win->GetHandle())
        return;
    GtkWidget* widget = win->GetHandle();
    // Every window of the same kind as `win` made from now on answers with
    // its drawn buttons, if it has any.
    auto* klass = GTK_WIDGET_CLASS(g_type_class_peek(G_OBJECT_TYPE(widget)));
    static GtkWidgetClass* overridden = nullptr;
    // Remembers the last class handled, to skip repeats. GTK reads the accessible type when a
    // widget's accessible object is first made, so an object that already exists keeps its old
    // type.
    if (klass != overridden) {
        gtk_widget_class_set_accessible_type(klass, WithButtonsType());
        overridden = klass;
    }
    auto* all = new DrawnButtons;
    all->buttons = std::move(buttons);
    // Setting the key again deletes the previous list, with its references to the accessible
    // objects; the widget's own end does the same for the last one.
    g_object_set_data_full(G_OBJECT(widget), kButtonsKey, all,
                           [](gpointer data) { delete static_cast<DrawnButtons*>(data); });
}
