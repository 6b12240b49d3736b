/*
 * Keeps the move list, its selection and the messages in memory, and answers file dialogs at once
 * from preset names, so nothing here waits for a person.
 */
#include "game/game_view.h"

namespace altai {

void HeadlessView::move_list_clear() {
  lines.clear();
  selected = -1;
}

std::string HeadlessView::move_list_line(int index) const {
  if (index < 0 || index >= move_list_count()) return {};
  return lines[static_cast<size_t>(index)];
}

void HeadlessView::move_list_set(int index, const std::string& line) {
  if (index >= 0 && index < move_list_count()) lines[static_cast<size_t>(index)] = line;
}

void HeadlessView::move_list_erase_from(int index) {
  // A negative index empties the whole list.
  if (index < 0) index = 0;
  // Without this test, resize would append blank lines for an index past the end.
  if (index < move_list_count()) lines.resize(static_cast<size_t>(index));
  if (selected >= move_list_count()) selected = -1;
}

void HeadlessView::move_list_select(int index) {
  selected = index >= 0 && index < move_list_count() ? index : -1;
}

void HeadlessView::message_box(const std::string& caption, const std::string& text,
                               MessageIcon icon) {
  messages.push_back({caption, text, icon});
  if (echo != nullptr) {
    std::fprintf(echo, "%s: %s\n", caption.c_str(), text.c_str());
    std::fflush(echo);
  }
}

bool HeadlessView::ask_open_file(const std::string&, const std::string&, std::string& name) {
  // On cancel, name keeps the caller's value.
  if (open_file.empty()) return false;
  name = open_file;
  return true;
}

bool HeadlessView::ask_save_file(const std::string&, const std::string&, const std::string&,
                                 std::string& name) {
  if (save_file.empty()) return false;
  name = save_file;
  return true;
}

}  // namespace altai
