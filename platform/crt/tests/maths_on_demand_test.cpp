// SQLite's maths functions reach libm through the stand-ins that load it on
// first use: the results are the real functions' results.
#include <sqlite3.h>

#include <string>

#include <gtest/gtest.h>

namespace {

// Each expression becomes a one-row SELECT on a fresh in-memory database, and the double it yields
// is compared with a known value, so the test enters through SQL as a caller of SQLite would.
double Evaluate(const std::string& expression) {
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
  sqlite3_stmt* statement = nullptr;
  std::string sql = "SELECT " + expression;
  EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr), SQLITE_OK)
      << sqlite3_errmsg(db);
  // No expected value is near this one, so a failed prepare or step, which skips the read, fails
  // the comparison too.
  double value = -12345;
  if (statement && sqlite3_step(statement) == SQLITE_ROW) value = sqlite3_column_double(statement, 0);
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return value;
}

TEST(MathsOnDemand, SqliteMathsFunctionsGiveTheRealResults) {
  struct Case {
    const char* expression;
    double value;
  };
  const Case cases[] = {
      {"sqrt(2.25)", 1.5},      {"pow(2, 10)", 1024},        {"trunc(-2.7)", -2},
      {"mod(7.5, 2)", 1.5},     {"acos(1)", 0},              {"cos(0)", 1},
      {"exp(0)", 1},            {"ln(1)", 0},                {"atan2(0, 1)", 0},
      {"round(pi(), 4)", 3.1416}, {"tanh(0)", 0},            {"asin(1) * 2", 3.14159265358979},
  };
  // The tolerance absorbs rounding, such as the digits of pi cut off in the asin case.
  for (const Case& c : cases) EXPECT_NEAR(Evaluate(c.expression), c.value, 1e-9) << c.expression;
}

}  // namespace
