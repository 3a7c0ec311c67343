// SPDX-License-Identifier: MIT
// The sidecar's JSON text, made once at prepare, so that a start only writes its bytes.
#include "LauncherCore.h"

#include <cstring>

namespace {

// Whether text is well-formed UTF-8 (RFC 3629: no overlong forms, no surrogates, nothing
// above U+10FFFF); the reporter's JSON reader refuses the whole sidecar otherwise.
bool isUtf8(const char *text)
{
    const auto *at = reinterpret_cast<const unsigned char *>(text);
    while (*at) {
        const unsigned char lead = *at++;
        if (lead < 0x80)
            continue;
        int follow = 0;
        unsigned long point = 0;
        unsigned long least = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            follow = 1, point = lead & 0x1Fu, least = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            follow = 2, point = lead & 0x0Fu, least = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            follow = 3, point = lead & 0x07u, least = 0x10000;
        } else {
            return false;
        }
        for (; follow > 0; --follow, ++at) {
            if ((*at & 0xC0u) != 0x80)
                return false;
            point = (point << 6) | (*at & 0x3Fu);
        }
        if (point < least || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
            return false;
    }
    return true;
}

bool isFieldName(const char *key)
{
    if (*key == '\0' || std::strcmp(key, "attachments") == 0)
        return false;
    for (; *key; ++key) {
        if (*key < 0x20 || *key > 0x7E || *key == '"')
            return false;
    }
    return true;
}

// text as a JSON string, quotes included: the two characters JSON reserves and every control
// character escaped, the rest as it is.
void appendJsonString(std::string &json, const std::string &text)
{
    static const char hex[] = "0123456789abcdef";
    json += '"';
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            json += '\\';
            json += c;
        } else if (byte < 0x20) {
            json += "\\u00";
            json += hex[byte >> 4];
            json += hex[byte & 0x0F];
        } else {
            json += c;
        }
    }
    json += '"';
}

} // namespace

namespace launcher {

crashreporter_launch_status sidecarText(const crashreporter_launch_setup &setup, std::string &text)
{
    text.clear();
    if ((setup.annotation_count > 0 && !setup.annotations) ||
        (setup.attachment_count > 0 && !setup.attachment_paths))
        return CRASHREPORTER_LAUNCH_INVALID_SETUP;
    if (setup.annotation_count == 0 && setup.attachment_count == 0)
        return CRASHREPORTER_LAUNCH_OK;
    std::string json = "{";
    for (size_t i = 0; i < setup.annotation_count; ++i) {
        const crashreporter_annotation &annotation = setup.annotations[i];
        if (!annotation.key || !annotation.value)
            return CRASHREPORTER_LAUNCH_INVALID_SETUP;
        if (!isFieldName(annotation.key) || !isUtf8(annotation.value))
            return CRASHREPORTER_LAUNCH_UNSUPPORTED_TEXT;
        if (json.size() > 1)
            json += ", ";
        appendJsonString(json, annotation.key);
        json += ": ";
        appendJsonString(json, annotation.value);
    }
    std::string paths;
    for (size_t i = 0; i < setup.attachment_count; ++i) {
        const char *path = setup.attachment_paths[i];
        if (!path)
            return CRASHREPORTER_LAUNCH_INVALID_SETUP;
        // A line end would split the path in two: the list is one path a line.
        if (*path == '\0' || std::strpbrk(path, "\r\n") || !isUtf8(path))
            return CRASHREPORTER_LAUNCH_UNSUPPORTED_TEXT;
        if (i > 0)
            paths += '\n';
        paths += path;
    }
    if (setup.attachment_count > 0) {
        if (json.size() > 1)
            json += ", ";
        json += "\"attachments\": ";
        appendJsonString(json, paths);
    }
    json += "}\n";
    if (json.size() > CRASHREPORTER_LAUNCH_SIDECAR_CAPACITY)
        return CRASHREPORTER_LAUNCH_TOO_LARGE;
    text = std::move(json);
    return CRASHREPORTER_LAUNCH_OK;
}

} // namespace launcher
