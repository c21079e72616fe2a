#pragma once

// The one result of a stage that can stop the run: its value, or the stop.
//
//   Result<Options> classified = ClassifyArguments(area, args);
//   KELMAR_TRY(TakeOneStem(stem, options));   // hands a stop on to the caller
//   KELMAR_TRY_ASSIGN(names, FindWeeklyFile(...));

#include <utility>
#include <variant>

#include "outcome/stops.h"

namespace kelmar {

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : held_(std::in_place_index<0>, std::move(value)) {}   // NOLINT: a value is one
  Result(Stop stop) : held_(std::in_place_index<1>, std::move(stop)) {}  // NOLINT: so is a stop
  template <class S>
  requires std::is_constructible_v<Stop, S> &&(!std::is_convertible_v<S, T>)Result(S stop)
      : Result(Stop(std::move(stop))) {}  // NOLINT: any of the stops

  bool ok() const { return held_.index() == 0; }
  T& value() { return std::get<0>(held_); }
  const T& value() const { return std::get<0>(held_); }
  Stop& stop() { return std::get<1>(held_); }
  const Stop& stop() const { return std::get<1>(held_); }

 private:
  std::variant<T, Stop> held_;
};

// A stage that gives nothing but may stop the run.
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Stop stop) : stop_(std::move(stop)) {}  // NOLINT: a stop is one
  template <class S>
  requires std::is_constructible_v<Stop, S> Result(S stop)
      : stop_(Stop(std::move(stop))) {}  // NOLINT: any of the stops

  bool ok() const { return !stop_.has_value(); }
  Stop& stop() { return *stop_; }
  const Stop& stop() const { return *stop_; }

 private:
  std::optional<Stop> stop_;
};

}  // namespace kelmar

// Hands the stop of a result on to the caller, whose result it becomes.
#define KELMAR_TRY(expression)                                                 \
  do {                                                                         \
    auto kelmar_try_result_ = (expression);                                    \
    if (!kelmar_try_result_.ok()) return std::move(kelmar_try_result_.stop()); \
  } while (false)

// The same, keeping the value as name.
#define KELMAR_TRY_ASSIGN(name, expression)                          \
  auto name##_result_ = (expression);                                \
  if (!name##_result_.ok()) return std::move(name##_result_.stop()); \
  auto& name = name##_result_.value()  // NOLINT(bugprone-macro-parentheses): a name declared
