// Script files of answers and JSON dumps of what was shown.
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/ui/events/headless.h"

namespace platform::ui {

namespace {

using nlohmann::json;

const std::pair<const char*, DialogKind> kKinds[] = {
    {"window", DialogKind::Window}, {"alert", DialogKind::Alert},  {"prompt", DialogKind::Prompt},
    {"color", DialogKind::Color},   {"open", DialogKind::OpenFile}, {"save", DialogKind::SaveFile},
    {"folder", DialogKind::ChooseFolder},
};

const char* kindKey(DialogKind kind)
{
    for (auto& [name, k] : kKinds)
        if (k == kind)
            return name;
    return "window";
}

const char* controlKindName(ControlKind kind)
{
    switch (kind) {
    case ControlKind::PushButton: return "push";
    case ControlKind::BevelButton: return "bevel";
    case ControlKind::CheckBox: return "check";
    case ControlKind::StaticText: return "static";
    case ControlKind::EditText: return "edit";
    case ControlKind::ScrollBar: return "scroll";
    case ControlKind::ListBox: return "list";
    case ControlKind::Icon: return "icon";
    }
    return "control";
}

std::string codeText(uint32_t code)
{
    std::string s(4, ' ');
    for (int i = 0; i < 4; ++i)
        s[size_t(i)] = char(code >> (24 - 8 * i));
    return s;
}

uint32_t codeOf(const std::string& text)
{
    if (text.size() != 4)
        throw std::runtime_error("a signature has four characters: \"" + text + "\"");
    uint32_t code = 0;
    for (char c : text)
        code = code << 8 | uint8_t(c);
    return code;
}

ControlId controlOf(const json& j)
{
    if (!j.is_array() || j.size() != 2)
        throw std::runtime_error("a control is [signature, id]");
    return {codeOf(j[0].get<std::string>()), j[1].get<int32_t>()};
}

Input inputOf(const json& j)
{
    if (!j.is_object())
        throw std::runtime_error("an input is an object");
    Input in;
    if (j.contains("key")) {
        in = Input::key(j["key"].get<uint32_t>(), j.value("modifiers", 0u));
    } else if (j.contains("click")) {
        auto& p = j["click"];
        if (!p.is_array() || p.size() != 2)
            throw std::runtime_error("a click is [v, h]");
        in = Input::click({p[0].get<int>(), p[1].get<int>()});
    } else if (j.contains("hit")) {
        in = Input::hit(controlOf(j["hit"]));
    } else if (j.contains("track")) {
        in = Input::track(controlOf(j["track"]), j.value("part", 0), j.value("repeat", 1));
    } else if (j.contains("type")) {
        in = Input::type(fromUtf8(j["type"].get<std::string>()));
    } else if (j.contains("close")) {
        in = Input::close();
    } else {
        throw std::runtime_error("unknown input " + j.dump());
    }
    in.after = j.value("after", int64_t(0));
    return in;
}

Answer answerOf(const json& j)
{
    if (!j.is_object())
        throw std::runtime_error("an answer is an object");
    std::string kindName = j.value("kind", std::string("window"));
    DialogKind kind = DialogKind::Window;
    bool known = false;
    for (auto& [name, k] : kKinds)
        if (kindName == name) {
            kind = k;
            known = true;
        }
    if (!known)
        throw std::runtime_error("unknown dialog kind \"" + kindName + "\"");
    std::string pattern = j.value("pattern", std::string());
    std::string action = j.value("action", std::string("press"));
    Answer a;
    if (action == "press") {
        a = j.contains("title") ? Answer::pressTitled(kind, fromUtf8(j["title"].get<std::string>()), pattern)
                                : Answer::press(kind, j.value("button", 0), pattern);
    } else if (action == "type") {
        a = Answer::typeAndPress(kind, fromUtf8(j.value("text", std::string())), j.value("button", 0));
    } else if (action == "cancel") {
        a = Answer::cancel(kind, pattern);
    } else if (action == "choose") {
        a = kind == DialogKind::Color
                ? Answer::color(j.value("rgb", -1))
                : Answer::choose(kind, j.value("paths", std::vector<std::string>()), fromUtf8(j.value("name", std::string())));
    } else if (action == "play") {
        std::vector<Input> inputs;
        for (auto& in : j.value("inputs", json::array()))
            inputs.push_back(inputOf(in));
        a = Answer::play(kind, std::move(inputs), pattern);
    } else {
        throw std::runtime_error("unknown action \"" + action + "\"");
    }
    a.pattern = pattern;
    return a;
}

}  // namespace

bool Headless::loadScript(const std::string& path, std::string& error)
{
    std::ifstream in(path);
    if (!in) {
        error = "cannot be read";
        return false;
    }
    try {
        json script = json::parse(in);
        if (!script.is_object() || !script.contains("answers") || !script["answers"].is_array())
            throw std::runtime_error("the script is an object with an \"answers\" array");
        std::vector<Answer> answers;
        for (auto& a : script["answers"])
            answers.push_back(answerOf(a));
        for (auto& a : answers)
            answer(std::move(a));
        return true;
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
}

std::string toJson(const Shown& shown)
{
    json j;
    j["kind"] = kindKey(shown.kind);
    j["title"] = toUtf8(shown.title);
    json fields = json::object();
    for (auto& [key, value] : shown.fields)
        fields[key] = toUtf8(value);
    j["fields"] = fields;
    json controls = json::array();
    for (auto& c : shown.controls)
        controls.push_back({{"kind", controlKindName(c.kind)},
                            {"id", {codeText(c.id.signature), c.id.id}},
                            {"title", toUtf8(c.title)},
                            {"text", toUtf8(c.text)},
                            {"value", c.value},
                            {"enabled", c.enabled},
                            {"visible", c.visible},
                            {"focused", c.focused}});
    j["controls"] = controls;
    json entries = json::array();
    for (auto& e : shown.entries)
        entries.push_back(toUtf8(e));
    j["entries"] = entries;
    return j.dump(2);
}

void Headless::record(Shown shown)
{
    if (!mDumpFolder.empty()) {
        char name[32];
        std::snprintf(name, sizeof name, "/%03d-%s.json", ++mDumpCount, kindKey(shown.kind));
        std::ofstream(mDumpFolder + name) << toJson(shown) << "\n";
    }
    mShown.push_back(std::move(shown));
}

}  // namespace platform::ui
