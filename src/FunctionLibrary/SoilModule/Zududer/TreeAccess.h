#pragma once

#include <cstdint>

namespace ostrel::zududer {

// Reads of the model tree in the calling convention of the routine layer: every argument by
// reference, paths as zero-terminated texts (a fixed buffer may hold blanks after the zero),
// resolved from "origin" without a unit or time test. The trailing length is not read. A path
// that does not resolve is the lookup's run-ending error; existingdatapath answers 0 instead.

/// The object's value at t.
void getdatabypath(const double& t, double& value, const char* path, const int& length);
/// For i < n, the object's value at time 0 at the plant-model position (x[i], y[i], z[i]); a
/// value that is not finite is a run-ending error that names the object.
void getdataarraybypath(const double* x, const double* y, const double* z, double* values,
                        const std::int32_t& n, const char* path, const int& length);
/// The same at time t.
void getspatialdatabypath(const double& t, const double* x, const double* y, const double* z,
                          double* values, const std::int32_t& n, const char* path,
                          const int& length);
void getdatabypath_coordinate(double& x, double& y, double& z, const char* path, const int& length);
/// 1 for true, 0 for false.
void getdatabypath_logical(std::int8_t& flag, const char* path, const int& length);
/// The object's scalar value without a time (output times and intervals, day).
void getdatabypath_time(double& value, const char* path, const int& length);
/// The buffer holds the path on entry and the object's text, blank-padded to the capacity and
/// cut there, on return.
void getdatabypath_string(char* buffer, const int& capacity);
/// 1 when an object exists at the path, else 0.
void existingdatapath(std::int64_t& flag, const char* path, const int& length);

}  // namespace ostrel::zududer
