// The texts the resource handlers answer with; the same for every resource.
#pragma once

#include <string_view>

namespace resources::texts {

inline constexpr std::string_view kConnectionFailed = "Erro ao conectar com o Banco de Dados !";
inline constexpr std::string_view kNoRecords = "Registro(s) no RECURSO não encontrado(s) !";
// "Erro ao excluir <Resource>:" followed by the database's message: the answer to a refused delete.
inline constexpr std::string_view kDeleteError = "Erro ao excluir ";
inline constexpr std::string_view kDeleteErrorEnd = ":";
// "'<key>' is not a valid integer value for Integer type": the answer to a path key that is not an integer.
inline constexpr std::string_view kNotAnInteger = "'";
inline constexpr std::string_view kNotAnIntegerEnd = "' is not a valid integer value for Integer type";
// The message of the error page when a list fails; the database's own message goes to the log only.
inline constexpr std::string_view kListFailed = "The list could not be read";

// The answers of the writes (where a resource takes them).
inline constexpr std::string_view kJsonRequired = "A write takes a body of Content-Type application/json";
inline constexpr std::string_view kBodyNotObject = "The body must be a JSON object";
inline constexpr std::string_view kStale = "The row has changed since the ETag given in If-Match was read";
inline constexpr std::string_view kWriteFailed = "The write could not be completed";
inline constexpr std::string_view kETagHeader = "ETag";
inline constexpr std::string_view kLocationHeader = "Location";
inline constexpr std::string_view kIfMatchHeader = "If-Match";
// The settings key listing the resources that take writes ("Writable=bancos, categeqp").
inline constexpr std::string_view kWritableKey = "Writable";

// The list options' query names (resources/options.h).
inline constexpr std::string_view kFilterOption = "$filter";
inline constexpr std::string_view kSelectOption = "$select";
inline constexpr std::string_view kOrderByOption = "$orderby";
inline constexpr std::string_view kTopOption = "$top";
inline constexpr std::string_view kSkipOption = "$skip";
inline constexpr std::string_view kSkipTokenOption = "$skiptoken";
inline constexpr std::string_view kCountOption = "$count";
inline constexpr std::string_view kFormatOption = "$format";
// The headers of a page: the number of rows all pages hold ($count=true), and the next page's address.
inline constexpr std::string_view kTotalCountHeader = "X-Total-Count";
inline constexpr std::string_view kLinkHeader = "Link";

} // namespace resources::texts

// The OData feed (resources/feed.h): its base path, the path of its metadata document and of a set's
// count, the headers and content types of its answers.
namespace resources::texts {
inline constexpr std::string_view kFeedPath = "/odata";
inline constexpr std::string_view kMetadataSegment = "$metadata";
inline constexpr std::string_view kCountSegment = "$count";
inline constexpr std::string_view kODataVersionHeader = "OData-Version";
inline constexpr std::string_view kODataVersion = "4.0";
inline constexpr std::string_view kPreferHeader = "Prefer";
inline constexpr std::string_view kPreferenceAppliedHeader = "Preference-Applied";
inline constexpr std::string_view kMaxPageSizePreference = "odata.maxpagesize";
inline constexpr std::string_view kContentTypeFeed = "application/json;odata.metadata=minimal";
inline constexpr std::string_view kIeee754Compatible = "IEEE754Compatible";
inline constexpr std::string_view kContentTypeMetadata = "application/xml";
// OData's error answers, and what Accept and $format must allow for a set's answer.
inline constexpr std::string_view kContentTypeFeedError = "application/json";
// The page size when the settings name none, and the key that names one.
inline constexpr int kDefaultFeedPageSize = 1000;
inline constexpr int kMaxFeedPageSize = 10000;
} // namespace resources::texts
