// Markdown in the forms receivers show.
//
// As plain text, for receivers that show no formatting: heading
// and quote marks at line starts, emphasis and code marks and fences go;
// a link keeps its text with the address in parentheses after it; list
// items and everything else stay as written. Malformed Markdown passes
// through unchanged.
//
// As HTML (MarkdownToHTML), UTF-8 in and out: dialect MARKDOWN_HTML_FULL
// gives headings, paragraphs (lines kept apart with <br/>), lists, quotes,
// fenced code, pipe tables and rules, with emphasis, code spans and links;
// every character of the text itself is escaped for HTML. Dialect
// MARKDOWN_HTML_MESSENGER keeps to the tags a chat message of a messenger
// takes (b, strong, em, del, code, pre, a, blockquote): headings become bold
// lines, blocks are set apart by a blank line and lines by a line break,
// list items are lines with a bullet or their number, tables their rows in
// a fixed-width block and rules a line of dashes. A new heap text
// (MemFree); null for a dialect it does not know.
//
// As Slack's message markup (MarkdownToSlackText), UTF-8 in and out: bold,
// strike-through, headings (as bold lines) and links in Slack's own marks;
// "&", "<" and ">" escaped as Slack asks. A new heap text (MemFree).
//
// EscapeStringForMarkdown makes plain UTF-8 text show as written where
// Markdown is rendered: each Markdown mark gets a backslash before it.
//
// Thread-safe.
#pragma once

#include "ovstring.h"

#include <string>

String MarkdownToPlainText(const wchar_t *markdown);

constexpr int MARKDOWN_HTML_FULL = 0;
constexpr int MARKDOWN_HTML_MESSENGER = 1;
char *MarkdownToHTML(const char *markdown, int dialect);

char *MarkdownToSlackText(const char *markdown);

std::string EscapeStringForMarkdown(const char *text);
