// Every file under assets/, found by name: scenes, prefabs, resources and other assets.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>

#include "engine/assets/project.h"
#include "engine/assets/reflect.h"
#include "engine/core/log.h"
#include "engine/core/scene_source.h"

namespace eng {

// Asset types loaded from their own folder declare:
//   static constexpr const char* kAssetDir = "materials";
//   static std::shared_ptr<T> FromJson(const Json& j, ReadContext& c);   (or be Describable)
template <class T>
concept AssetType = requires { T::kAssetDir; };

class AssetDatabase final : public SceneSource {
public:
    explicit AssetDatabase(std::string root);
    ~AssetDatabase() override;

    // The asset folder the current engine loads its scenes from; null when its scenes come from
    // elsewhere (or there is no engine).
    static AssetDatabase* Current();

    const std::string& Root() const { return root_; }
    const Project& project() const { return project_; }
    Project& MutableProject() { return project_; }

    // Names are letters, digits, '_', '-', '.', ' ' and '/' between such parts; never "..".
    static bool ValidName(std::string_view name);
    std::string PathOf(std::string_view dir, std::string_view name) const;
    bool Exists(std::string_view dir, std::string_view name) const;
    // Reads and parses a file below the root; false with a message naming the file.
    bool ReadJson(const std::string& relativePath, Json& out, std::string& error) const;

    bool SceneExists(const std::string& name) const override { return Exists("scenes", name); }
    // Parses and binds a scene; on failure logs the error and leaves `out` empty.
    bool BuildScene(const std::string& name, ObjectTree& out) override;

    // The template of a prefab asset (never part of the world). Null, with the error logged,
    // when it is missing or broken. Called from inside a load, a failure fails that load.
    SceneObject* PrefabTemplate(const std::string& name, ReadContext* requester = nullptr);

    // resources/<name>.json as record type T, loaded once; null (error logged) when missing or
    // broken, and the next call tries again.
    template <class T> std::shared_ptr<T> LoadRecord(const std::string& name) {
        auto key = std::make_pair(std::type_index(typeid(T)), "resources/" + name);
        if (auto it = cache_.find(key); it != cache_.end()) return std::static_pointer_cast<T>(it->second);
        Json j;
        std::string error;
        if (!ValidName(name)) {
            Log::Error("resource '", name, "': not a valid asset name");
            return nullptr;
        }
        if (!ReadJson("resources/" + name + ".json", j, error)) {
            Log::Error(error);
            return nullptr;
        }
        auto record = std::make_shared<T>();
        ReadContext ctx(PathOf("resources", name), this);
        try {
            if (!j.is_object()) ctx.Expected("object", j);
            TypeInfoOf<T>().ReadFields(record.get(), j, ctx);
            ctx.RunFixups();
        } catch (const LoadError& e) {
            Log::Error(e.what());
            return nullptr;
        } catch (const std::exception& e) {
            Log::Error(ctx.Describe(e));
            return nullptr;
        }
        cache_[key] = record;
        return record;
    }

    // An asset of type T from its folder, loaded once. Inside a load a failure fails that load;
    // otherwise it is logged and null comes back.
    template <AssetType T> std::shared_ptr<T> LoadAsset(const std::string& name, ReadContext* requester = nullptr) {
        auto key = std::make_pair(std::type_index(typeid(T)), std::string(T::kAssetDir) + "/" + name);
        if (auto it = cache_.find(key); it != cache_.end()) return std::static_pointer_cast<T>(it->second);
        ReadContext ctx(PathOf(T::kAssetDir, name), this);
        try {
            if (!ValidName(name)) throw LoadError("asset '" + name + "': not a valid asset name");
            Json j;
            std::string error;
            if (!ReadJson(std::string(T::kAssetDir) + "/" + name + ".json", j, error)) throw LoadError(error);
            std::shared_ptr<T> asset;
            if constexpr (requires { T::FromJson(j, ctx); }) {
                asset = T::FromJson(j, ctx);
            } else {
                asset = std::make_shared<T>();
                if (!j.is_object()) ctx.Expected("object", j);
                TypeInfoOf<T>().ReadFields(asset.get(), j, ctx);
            }
            ctx.RunFixups();
            if (!asset) throw LoadError(ctx.File() + ": could not be loaded");
            cache_[key] = asset;
            return asset;
        } catch (const LoadError& e) {
            if (requester) requester->Fail(e.what());
            Log::Error(e.what());
            return nullptr;
        } catch (const std::exception& e) {
            if (requester) requester->Fail(ctx.Describe(e));
            Log::Error(ctx.Describe(e));
            return nullptr;
        }
    }

    // Forget cached records and assets (tests, hot reload).
    void ClearCaches();

private:
    std::string root_;
    Project project_;
    std::map<std::pair<std::type_index, std::string>, std::shared_ptr<void>> cache_;
    std::map<std::string, ObjectTree, std::less<>> prefabs_;
    std::set<std::string, std::less<>> prefabsLoading_;
};

// Asset references by name in fields.
template <AssetType T> struct FieldCodec<std::shared_ptr<T>> {
    static void Read(const Json& j, std::shared_ptr<T>& v, ReadContext& c) {
        if (j.is_null()) {
            v.reset();
            return;
        }
        if (!j.is_string()) c.Expected("asset name", j);
        if (!c.Assets()) c.Fail("asset references are not allowed here");
        v = c.Assets()->template LoadAsset<T>(j.get<std::string>(), &c);
    }
};

// Records by name from resources/, for game code.
class Resources {
public:
    template <class T> static std::shared_ptr<T> Load(const std::string& name);
};

template <class T> std::shared_ptr<T> Resources::Load(const std::string& name) {
    AssetDatabase* assets = AssetDatabase::Current();
    return assets ? assets->LoadRecord<T>(name) : nullptr;
}

}  // namespace eng
