#pragma once
// The identity of a station database: a random id written once into a table
// of its own when the database is made (or first opened by a station that
// knows the table) and never changed. A reader that keeps numbers about a
// database (the plant publisher's acknowledged row ids) stores the identity
// beside them and sees when the file was replaced by another database.
//
// Plain constants.
namespace DatabaseIdentity
{
inline constexpr const char* kTable = "DbIdentity";
// Creates the table and its one row when missing (two statements).
inline constexpr const char* kCreateSql =
    "CREATE TABLE IF NOT EXISTS DbIdentity (identity TEXT NOT NULL); "
    "INSERT INTO DbIdentity (identity) SELECT lower(hex(randomblob(16))) "
    "WHERE NOT EXISTS (SELECT 1 FROM DbIdentity);";
inline constexpr const char* kSelectSql = "SELECT identity FROM DbIdentity LIMIT 1";
} // namespace DatabaseIdentity
