#include "platform/xbase/error_context.h"

#include <algorithm>
#include <utility>

namespace xb {

namespace {

struct Step {
  std::uint64_t id;  // steps are numbered as they begin: a later one lies inside an earlier one
  const char* kind;
  std::string name;
  std::uint_least32_t line;
};

// The open steps, in the order they began, and the steps the error in flight has left.
std::vector<Step>& open_steps() {
  thread_local std::vector<Step> steps;
  return steps;
}
std::vector<Step>& unwound_steps() {
  thread_local std::vector<Step> steps;
  return steps;
}
std::uint64_t& last_id() {
  thread_local std::uint64_t id = 0;
  return id;
}

}  // namespace

ErrorContext::ErrorContext(const char* kind, std::string name, std::source_location where)
    : id_(++last_id()), uncaught_(std::uncaught_exceptions()) {
  if (uncaught_ == 0) unwound_steps().clear();
  open_steps().push_back({id_, kind, std::move(name), where.line()});
}

ErrorContext::~ErrorContext() {
  auto& open = open_steps();
  // Nearly always the last one.
  const auto it = std::find_if(open.rbegin(), open.rend(), [this](const Step& s) { return s.id == id_; });
  if (it == open.rend()) return;
  if (std::uncaught_exceptions() > uncaught_) unwound_steps().push_back(std::move(*it));
  open.erase(std::next(it).base());
}

std::vector<std::string> error_trace() {
  std::vector<const Step*> steps;
  for (const Step& s : unwound_steps()) steps.push_back(&s);
  for (const Step& s : open_steps()) steps.push_back(&s);
  std::sort(steps.begin(), steps.end(), [](const Step* a, const Step* b) { return a->id > b->id; });
  std::vector<std::string> trace;
  trace.reserve(steps.size());
  for (const Step* s : steps) trace.push_back(s->kind + s->name);
  return trace;
}

std::vector<std::string> call_levels() {
  const auto& open = open_steps();
  std::vector<std::string> levels;
  levels.reserve(open.size());
  // The open steps are kept in the order they began; one begun later lies inside.
  for (auto s = open.rbegin(); s != open.rend(); ++s)
    levels.push_back(s->kind + s->name + "(" + std::to_string(s->line) + ")");
  return levels;
}

}  // namespace xb
