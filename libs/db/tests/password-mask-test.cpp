// Password masking: the literals of password columns and of the engines' password clauses are
// masked, and every other literal is left as it was.
#include "db-test-backend.h"

// Passes each query of a table to MaskPasswordLiterals and compares the whole returned text with
// the expected one, so a password left readable and an ordinary literal changed both fail the
// test.
struct MaskCase
{
   const wchar_t *query;
   const wchar_t *expected;
};

TEST(PasswordMask, LiteralsOfPasswordsOnly)
{
   // A doubled quote belongs to its literal, so 'a''b' becomes a single '***'. In the INSERT,
   // password is the third column, so the third value of each row is masked, and the comma inside
   // 'hash,with''comma' does not shift that position. An unterminated literal is masked to the end
   // of the text.
   static const MaskCase cases[] = {
      {L"UPDATE users SET password='s3cret' WHERE id=0", L"UPDATE users SET password='***' WHERE id=0"},
      {L"UPDATE users SET Password = 'a''b' WHERE id=0", L"UPDATE users SET Password = '***' WHERE id=0"},
      {L"UPDATE x SET \"db_password\"='p' , name='n'", L"UPDATE x SET \"db_password\"='***' , name='n'"},
      {L"CREATE USER orvane WITH PASSWORD 'pw'", L"CREATE USER orvane WITH PASSWORD '***'"},
      {L"CREATE USER 'orvane'@'%' IDENTIFIED BY 'pw'", L"CREATE USER 'orvane'@'%' IDENTIFIED BY '***'"},
      {L"INSERT INTO users (id,name,password,flags) VALUES (1,'admin','hash,with''comma',0),(2,'x','h2',0)",
       L"INSERT INTO users (id,name,password,flags) VALUES (1,'admin','***',0),(2,'x','***',0)"},
      {L"UPDATE config SET var_value='x' WHERE var_name='Password'", L"UPDATE config SET var_value='x' WHERE var_name='Password'"},
      {L"SELECT name FROM users WHERE name='password'", L"SELECT name FROM users WHERE name='password'"},
      {L"UPDATE users SET password='unterminated", L"UPDATE users SET password='***"},
      {L"", L""},
   };
   for (const MaskCase &c : cases)
      EXPECT_STREQ(MaskPasswordLiterals(c.query).cstr(), c.expected) << Narrow(c.query);
}
