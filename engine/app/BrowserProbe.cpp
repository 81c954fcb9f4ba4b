// What a test driving the page may ask the running game, from JavaScript: where a named object is
// on the page (so it can be clicked as a player would), what a named text shows, what the store
// holds. Read only; nothing here changes the game.
//
//   Module.ccall("pomelade_probe", "string", ["string", "string"], ["rect", "btn_start"])
//     -> {"x":..,"y":..,"w":..,"h":..} in CSS pixels from the page's top left, or "null"
//   ... ["text", "txt_score"] -> the object's text (its own Text or its first one below), or "null"
//   ... ["texts", "tra_rank"] -> every text shown below the object, in order (a board's rows)
//   ... ["pref", "UserName"]  -> {"string":..,"int":..} from the store's file, or "null" when missing
//   ... ["frames", ""]        -> frames run so far (a frame-rate benchmark counts them)
//   ... ["post", "{\"url\":..,\"body\":..,\"headers\":[..],\"timeoutMs\":..,\"maxBytes\":..}"]
//                             -> a number: the HTTP client's request was started (GET without "body")
//   ... ["answer", "3"]       -> {"status":..,"body":..,"error":..} once request 3 is done, else "null"
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <map>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/app/Runtime.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/io/DataDir.h"
#include "engine/io/HttpClient.h"
#include "engine/io/KeyValueStore.h"
#include "engine/render/Screen.h"
#include "engine/ui/CanvasWalk.h"
#include "engine/ui/Text.h"

namespace eng {
namespace {

/// The first object named `name` that is active in the hierarchy, breadth first.
GameObject* FindActive(Scene& scene, const std::string& name) {
    std::vector<GameObject*> queue = scene.RootObjects();
    for (size_t i = 0; i < queue.size(); ++i) {
        GameObject* go = queue[i];
        if (!go->activeInHierarchy()) continue;
        if (go->GetName() == name) return go;
        for (GameObject* child : go->Children()) queue.push_back(child);
    }
    return nullptr;
}

nlohmann::json ScreenRect(GameObject* go) {
    Affine2 m;
    if (!LocalToScreenMatrix(go->transform(), m)) return nullptr;
    const eng::Rect r = go->transform().rect();
    float x0 = std::numeric_limits<float>::max(), y0 = x0, x1 = -x0, y1 = -x0;
    for (const Vec2 corner : {Vec2{r.x, r.y}, Vec2{r.x + r.width, r.y}, Vec2{r.x, r.y + r.height},
                              Vec2{r.x + r.width, r.y + r.height}}) {
        const Vec2 p = m.Apply(corner);
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
    // Screen pixels (y up from the bottom) to the page's CSS pixels (y down from the top).
    const float ratio = static_cast<float>(emscripten_get_device_pixel_ratio());
    const float h = static_cast<float>(Screen::height());
    return {{"x", x0 / ratio}, {"y", (h - y1) / ratio}, {"w", (x1 - x0) / ratio}, {"h", (y1 - y0) / ratio}};
}

nlohmann::json TextOf(GameObject* go) {
    if (Text* t = go->GetComponent<Text>()) return t->text;
    if (Text* t = go->GetComponentInChildren<Text>()) return t->text;
    return nullptr;
}

nlohmann::json TextsBelow(GameObject* go) {
    nlohmann::json out = nlohmann::json::array();
    std::vector<GameObject*> stack{go};
    while (!stack.empty()) {
        GameObject* at = stack.back();
        stack.pop_back();
        if (!at->activeInHierarchy()) continue;
        if (Text* t = at->GetComponent<Text>(); t && !t->text.empty()) out.push_back(t->text);
        const std::vector<GameObject*> children = at->Children();
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
    }
    return out;
}

nlohmann::json Pref(const std::string& key) {
    KeyValueStore store(DataDir::Path() / KeyValueStore::kPrefsFileName);
    if (!store.HasKey(key)) return nullptr;
    return {{"string", store.GetString(key)}, {"int", store.GetInt64(key)}};
}

/// Requests started through the probe and their answers once they came.
std::map<int, std::shared_ptr<nlohmann::json>>& Answers() {
    static std::map<int, std::shared_ptr<nlohmann::json>> answers;
    return answers;
}

nlohmann::json StartRequest(const std::string& text) {
    const nlohmann::json r = nlohmann::json::parse(text, nullptr, false);
    if (!r.is_object() || !r.contains("url") || !r["url"].is_string()) return nullptr;
    std::vector<std::string> headers;
    if (r.contains("headers") && r["headers"].is_array())
        for (const auto& h : r["headers"])
            if (h.is_string()) headers.push_back(h.get<std::string>());
    HttpSettings settings = HttpClient::Settings();
    if (r.contains("timeoutMs") && r["timeoutMs"].is_number_integer()) settings.totalTimeoutMs = r["timeoutMs"].get<int>();
    if (r.contains("maxBytes") && r["maxBytes"].is_number_integer()) settings.maxResponseBytes = r["maxBytes"].get<std::size_t>();
    const HttpSettings before = HttpClient::Settings();
    HttpClient::SetSettings(settings);
    const std::string url = r["url"].get<std::string>();
    Task<HttpResponse> task = r.contains("body") && r["body"].is_string()
                                  ? HttpClient::Post(url, r["body"].get<std::string>(), headers)
                                  : HttpClient::Get(url, headers);
    HttpClient::SetSettings(before);
    static int next = 0;
    const int id = ++next;
    auto answer = std::make_shared<nlohmann::json>(nullptr);
    Answers()[id] = answer;
    task.Then([answer](const HttpResponse& response) {
        *answer = {{"status", response.status}, {"body", response.body}, {"error", response.error}};
    });
    return id;
}

}  // namespace
}  // namespace eng

extern "C" EMSCRIPTEN_KEEPALIVE const char* pomelade_probe(const char* what, const char* argument) {
    static std::string answer;
    const std::string kind = what ? what : "", arg = argument ? argument : "";
    nlohmann::json out = nullptr;
    if (kind == "pref") {
        out = eng::Pref(arg);
    } else if (kind == "frames") {
        out = eng::Time::frameCount();
    } else if (kind == "post") {
        out = eng::StartRequest(arg);
    } else if (kind == "answer") {
        auto it = eng::Answers().find(std::atoi(arg.c_str()));
        if (it != eng::Answers().end()) out = *it->second;
    } else if (eng::Runtime* runtime = eng::Runtime::Current()) {
        if (eng::GameObject* go = eng::FindActive(runtime->GetScene(), arg)) {
            if (kind == "rect") out = eng::ScreenRect(go);
            else if (kind == "text") out = eng::TextOf(go);
            else if (kind == "texts") out = eng::TextsBelow(go);
        }
    }
    answer = out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return answer.c_str();
}
#endif  // __EMSCRIPTEN__
