// The world's services as a component reaches them: out of line here so that
// component sources need only the headers of what they use.
#include "platform/core/Component.h"

#include "platform/core/World.h"

namespace plat {

// These forwarders ask GetWorld() on every call and the component keeps no pointer to a service,
// so nothing here needs updating if a world hands out a different one.
Log& Component::GetLog() const { return GetWorld().GetLog(); }
Time& Component::GetTime() const { return GetWorld().GetTime(); }
Input& Component::DeviceInput() const { return GetWorld().GetInput(); }
Random& Component::GetRandom() const { return GetWorld().GetRandom(); }
Prefs& Component::GetPrefs() const { return GetWorld().GetPrefs(); }
Assets& Component::GetAssets() const { return GetWorld().GetAssets(); }
Application& Component::App() const { return GetWorld().App(); }
// State<T>() and FindState<T>() in the header both go through this call.
StateStore& Component::States() const { return GetWorld().States(); }

GameObject* Component::CreateGameObject(std::string name, Transform* parent) const {
    return GetWorld().CreateGameObject(std::move(name), parent);
}
void Component::Destroy(GameObject* obj) const { GetWorld().Destroy(obj); }
void Component::Destroy(Component* component) const { GetWorld().Destroy(component); }
GameObject* Component::FindWithTag(std::string_view tag) const { return GetWorld().FindWithTag(tag); }
GameObject* Component::Find(std::string_view nameOrPath) const { return GetWorld().Find(nameOrPath); }
SceneInfo Component::ActiveScene() const { return GetWorld().ActiveScene(); }
SceneManager& Component::Scenes() const { return GetWorld().Scenes(); }
// Nothing is returned, so a visitor that stops early by returning false must keep what it found
// itself, for example in a captured variable.
void Component::ForEachObject(const std::function<bool(GameObject&)>& fn, bool includeInactive) const {
    GetWorld().ForEachObject(fn, includeInactive);
}

}  // namespace plat
