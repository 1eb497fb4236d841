#pragma once
// One running instance per user and data folder, through GApplication's uniqueness
// on the session bus: a second start hands over to the first and ends, as desktop
// programs do, so two processes never write the same store and web storage.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace tabrivo::host {

// The bus name that stands for `data_dir`: the application identifier, then a hash
// of the folder (tests and other XDG homes run side by side).
std::string instance_id(std::string_view identifier, const std::filesystem::path& data_dir);

// Registers this process as the running instance of `id`; `on_second_start` runs on
// the main loop whenever a later start hands over. When another instance already
// runs, asks it to come to the front and returns false: the caller then ends.
// Without a session bus there is nothing to be unique on, and true comes back.
bool claim_single_instance(const std::string& id, std::function<void()> on_second_start);

}  // namespace tabrivo::host
