#pragma once
// The user's list of applications to start at login: the array
// "AutoLaunchedApplicationDictionary" in "loginwindow.plist" in the user's preferences folder.
// On Linux the list is kept for the programs that read it; nothing is started from it.
#include <string>

#include "uploadagent/utils/PropertyList.h"

bool AddLoginWindowItem(const std::string& path);
bool RemoveLoginWindowItem(const std::string& path);
bool UpdateLoginWindowItems(bool remove, const std::string& path);
// Edits the file's bytes in memory; `bytes` empty stands for no file.
bool EditLoginWindowItems(bool remove, const std::string& path, std::string& bytes, bool& changed);
int FindLoginWindowItem(const PropertyList::Value& array, const std::string& path);
PropertyList::Value MakeLoginWindowItem(const std::string& path);
PropertyList::Value MakeLoginWindowItemArray(const std::string& path);
