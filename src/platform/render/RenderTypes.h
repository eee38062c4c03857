#pragma once
// The named types that render data can hold, beside the component types:
// renderer features, which the pipeline asset (Project/pipeline.json) lists
// per renderer, and game-defined volume components, which a Volume's
// `components` list holds. The game registers its own through
//   types.Registry<plat::RenderTypes>().RegisterFeature<Fog>("Fog");
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace plat {

class ScriptableRendererFeature;
class VolumeComponent;

class RenderTypes {
public:
    template <class T>
    void RegisterFeature(std::string name) {
        features[std::move(name)] = [] { return std::shared_ptr<ScriptableRendererFeature>(std::make_shared<T>()); };
    }
    template <class T>
    void RegisterVolumeComponent(std::string name) {
        volumeComponents[std::move(name)] = [] { return std::shared_ptr<VolumeComponent>(std::make_shared<T>()); };
    }

    // A new feature of that type, or null when none is registered.
    std::shared_ptr<ScriptableRendererFeature> MakeFeature(std::string_view name) const;
    // A new volume component of that type, its typeName set, or null.
    std::shared_ptr<VolumeComponent> MakeVolumeComponent(std::string_view name) const;

private:
    std::map<std::string, std::function<std::shared_ptr<ScriptableRendererFeature>()>, std::less<>> features;
    std::map<std::string, std::function<std::shared_ptr<VolumeComponent>()>, std::less<>> volumeComponents;
};

}  // namespace plat
