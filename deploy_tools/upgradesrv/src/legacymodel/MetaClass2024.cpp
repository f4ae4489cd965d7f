#include "MetaClass2024.h"

#include "MetaBehavior2024.h"
#include "MetaProperty2024.h"

#include <string_view>
#include <unordered_set>

using PropertyPtr = std::shared_ptr<CMetaProperty2024>;
using PropertyIndex = CNameIndex2024<CMetaProperty2024>;

struct CMetaClass2024::Holdings {
    PropertyIndex properties;
    std::vector<std::string> behaviorNames;
};

// What the class took over at one point: either a parent's holdings and layers
// as they stood (counts), or one behaviour's properties. `propertiesBefore` and
// `namesBefore` place it among the class's own properties and names.
struct CMetaClass2024::Layer {
    size_t propertiesBefore = 0;
    size_t namesBefore = 0;

    std::shared_ptr<const Holdings> parentOwn;
    size_t parentProperties = 0;
    size_t parentNames = 0;
    size_t parentLayers = 0;
    // Only while the parent had layers itself: they are read through it. A class
    // that had none yet is held by its holdings alone, so a parent that later
    // takes over from this class forms no ring of owners.
    std::shared_ptr<const CMetaClass2024> parent;
    const std::vector<Layer>* parentLayerList = nullptr;

    std::shared_ptr<const CMetaBehavior2024> behavior;
    const PropertyIndex* behaviorProperties = nullptr;
};

namespace {

using Layer = CMetaClass2024::Layer;
using Holdings = CMetaClass2024::Holdings;

// The first `properties` own properties, `names` own names and `layers` layers
// of one class: all of it, or what a class took over.
struct View {
    const Holdings* own = nullptr;
    const std::vector<Layer>* layerList = nullptr;
    size_t properties = 0;
    size_t names = 0;
    size_t layers = 0;
};

// All of a class: every own property and name, and every layer.
View WholeView(const Holdings& own, const std::vector<Layer>& layers)
{
    return {&own, &layers, own.properties.Size(), own.behaviorNames.size(), layers.size()};
}

View ParentView(const Layer& layer)
{
    return {layer.parentOwn.get(), layer.parentLayerList, layer.parentProperties, layer.parentNames,
            layer.parentLayers};
}

// The view's holdings in order: own ones up to each layer, the layer (a parent
// view walked in turn, or a behaviour), and the own ones after the last layer.
// `before` and `limit` pick the kind of holding (properties or names). Walked
// without recursion, since a hierarchy may be one long chain.
template <typename OwnRange, typename BehaviorLayer>
void Walk(const View& top, size_t Layer::*before, size_t View::*limit, OwnRange&& ownRange,
          BehaviorLayer&& behaviorLayer)
{
    struct Frame {
        View view;
        size_t layer;
        size_t nextOwn;
    };
    std::vector<Frame> stack{{top, 0, 0}};
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.layer == frame.view.layers) {
            ownRange(frame.view, frame.nextOwn, frame.view.*limit);
            stack.pop_back();
            continue;
        }
        const Layer& layer = (*frame.view.layerList)[frame.layer++];
        ownRange(frame.view, frame.nextOwn, layer.*before);
        frame.nextOwn = layer.*before;
        if (layer.behaviorProperties) {
            behaviorLayer(layer);
        } else {
            stack.push_back({ParentView(layer), 0, 0});  // `frame` is not used after this
        }
    }
}

// Every property of the view in order, repeats of a name included.
template <typename Visit>
void WalkProperties(const View& top, Visit&& visit)
{
    Walk(
        top, &Layer::propertiesBefore, &View::properties,
        [&visit](const View& view, size_t from, size_t to) {
            for (size_t i = from; i < to; ++i) visit(view.own->properties.KeyAt(i), view.own->properties.Items()[i]);
        },
        [&visit](const Layer& layer) {
            const PropertyIndex& properties = *layer.behaviorProperties;
            for (size_t i = 0; i < properties.Size(); ++i) visit(properties.KeyAt(i), properties.Items()[i]);
        });
}

// The first property of `key` in the walk's order. A view's own property comes
// before any of its layers that has the same name (AddProperty keeps it so),
// so each view's own index is asked first.
bool FindProperty(const View& top, const std::string& key, PropertyPtr& found)
{
    struct Frame {
        View view;
        size_t layer;
    };
    if (top.own->properties.FindKey(key, top.properties, found)) return true;
    std::vector<Frame> stack{{top, 0}};
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.layer == frame.view.layers) {
            stack.pop_back();
            continue;
        }
        const Layer& layer = (*frame.view.layerList)[frame.layer++];
        if (layer.behaviorProperties) {
            if (layer.behaviorProperties->FindKey(key, layer.behaviorProperties->Size(), found)) return true;
            continue;
        }
        const View parent = ParentView(layer);
        if (parent.own->properties.FindKey(key, parent.properties, found)) return true;
        stack.push_back({parent, 0});
    }
    return false;
}

// The behaviour names of the view in order (a behaviour brings properties only).
void CollectNames(const View& top, std::vector<std::string>& names)
{
    Walk(
        top, &Layer::namesBefore, &View::names,
        [&names](const View& view, size_t from, size_t to) {
            names.insert(names.end(), view.own->behaviorNames.begin() + static_cast<std::ptrdiff_t>(from),
                         view.own->behaviorNames.begin() + static_cast<std::ptrdiff_t>(to));
        },
        [](const Layer&) {});
}

}  // namespace

CMetaClass2024::CMetaClass2024() : m_own(std::make_shared<Holdings>()) {}

CMetaClass2024::CMetaClass2024(const CMetaClass2024& other) { *this = other; }

CMetaClass2024& CMetaClass2024::operator=(const CMetaClass2024& other)
{
    if (this == &other) return *this;
    m_internalName = other.m_internalName;
    m_displayName = other.m_displayName;
    m_classId = other.m_classId;
    m_tableName = other.m_tableName;
    m_own = std::make_shared<Holdings>(*other.m_own);
    m_layers = other.m_layers;
    m_behaviors = other.m_behaviors;
    m_behaviorsAlso = other.m_behaviorsAlso;
    // A layer taken over from the class itself reads the copy's own layers.
    for (Layer& layer : m_layers) {
        if (layer.parentLayerList == &other.m_layers) layer.parentLayerList = &m_layers;
    }
    return *this;
}

CMetaClass2024::~CMetaClass2024() = default;

std::string CMetaClass2024::GetHistoryTableName() const
{
    std::string history = m_tableName;
    if (!history.empty()) history[0] = 'H';
    return history;
}

void CMetaClass2024::AddBehavior(const std::string& name) { m_own->behaviorNames.push_back(name); }

void CMetaClass2024::AddBehavior(const std::shared_ptr<CMetaBehavior2024>& behavior)
{
    if (behavior) m_behaviors.Add(behavior->GetInternalName(), behavior);
}

void CMetaClass2024::AddProperty(const std::shared_ptr<CMetaProperty2024>& property)
{
    if (!property) return;
    std::string key = PropertyIndex::Key(property->GetInternalName());
    // A name taken over already wins over a property added after it.
    PropertyPtr found;
    if (!m_layers.empty() && FindProperty(WholeView(*m_own, m_layers), key, found)) return;
    m_own->properties.AddKey(std::move(key), property);
}

void CMetaClass2024::ReserveProperties(size_t count) { m_own->properties.Reserve(m_own->properties.Size() + count); }

void CMetaClass2024::ReserveCompletion(size_t behaviors)
{
    m_layers.reserve(m_layers.size() + 1 + behaviors);
    m_behaviors.Reserve(m_behaviors.Size() + behaviors);
}

void CMetaClass2024::InheritFrom(const std::shared_ptr<const CMetaClass2024>& parent)
{
    Layer layer;
    layer.propertiesBefore = m_own->properties.Size();
    layer.namesBefore = m_own->behaviorNames.size();
    layer.parentOwn = parent->m_own;
    layer.parentProperties = parent->m_own->properties.Size();
    layer.parentNames = parent->m_own->behaviorNames.size();
    layer.parentLayers = parent->m_layers.size();
    if (layer.parentLayers > 0) {
        layer.parentLayerList = &parent->m_layers;
        if (parent.get() != this) layer.parent = parent;  // itself it reaches without owning
    }
    m_layers.push_back(std::move(layer));
}

void CMetaClass2024::AddBehaviorProperties(const std::shared_ptr<const CMetaBehavior2024>& behavior)
{
    if (!behavior) return;
    Layer layer;
    layer.propertiesBefore = m_own->properties.Size();
    layer.namesBefore = m_own->behaviorNames.size();
    layer.behavior = behavior;
    layer.behaviorProperties = &behavior->m_properties;
    m_layers.push_back(std::move(layer));
}

std::vector<std::string> CMetaClass2024::GetBehaviors() const
{
    if (m_layers.empty()) return m_own->behaviorNames;
    std::vector<std::string> names;
    CollectNames(WholeView(*m_own, m_layers), names);
    return names;
}

const std::vector<std::string>& CMetaClass2024::GetOwnBehaviors() const { return m_own->behaviorNames; }

bool CMetaClass2024::SupportBehavior(const std::string& name) const
{
    const std::string key = CNameIndex2024<CMetaBehavior2024>::Key(name);
    std::shared_ptr<CMetaBehavior2024> found;
    for (const CMetaClass2024* c = this; c != nullptr; c = c->m_behaviorsAlso.get()) {
        if (c->m_behaviors.FindKey(key, c->m_behaviors.Size(), found)) return true;
    }
    return false;
}

void CMetaClass2024::SupportBehaviorsOf(const std::shared_ptr<const CMetaClass2024>& parent)
{
    m_behaviorsAlso = parent;
}

std::vector<std::shared_ptr<CMetaProperty2024>> CMetaClass2024::GetProperties() const
{
    if (m_layers.empty()) return m_own->properties.Items();
    std::vector<PropertyPtr> properties;
    std::unordered_set<std::string_view> seen;
    WalkProperties(WholeView(*m_own, m_layers),
                   [&](const std::string& key, const PropertyPtr& property) {
                       if (seen.insert(key).second) properties.push_back(property);
                   });
    return properties;
}

std::map<std::string, std::shared_ptr<CMetaProperty2024>> CMetaClass2024::GetPropertyDict() const
{
    if (m_layers.empty()) return m_own->properties.Index();
    std::map<std::string, PropertyPtr> dict;
    WalkProperties(WholeView(*m_own, m_layers),
                   [&](const std::string& key, const PropertyPtr& property) {
                       const auto it = dict.lower_bound(key);
                       if (it == dict.end() || it->first != key) dict.emplace_hint(it, key, property);
                   });
    return dict;
}

bool CMetaClass2024::GetProperty(const std::string& name, std::shared_ptr<CMetaProperty2024>& property) const
{
    PropertyPtr found;
    if (FindProperty(WholeView(*m_own, m_layers), PropertyIndex::Key(name), found)) {
        property = found;
        return true;
    }
    property.reset();
    return false;
}
