// The OData 4.0 feed: the lists of the published resources, read-only, as Excel, Power BI and Tableau read
// them, under their own base path (texts::kFeedPath); no other route changes.
//
//   GET /odata                  the service document: the entity sets the client may read
//   GET /odata/$metadata        CSDL XML: one entity type per set, a property per column the list answers
//   GET /odata/<Set>            {"@odata.context", ["@odata.count",] "value": [...], ["@odata.nextLink"]}
//   GET /odata/<Set>(<key>)     one entity (also <Set>(<Key>=<key>)); 404 when there is none
//   GET /odata/<Set>/$count     the number of rows the filter selects, as text
//
// A set is named after its resource (Resource::name), its properties after its columns
// (json/odata.h), its key is the resource's key column, or for the invoice overview the column that
// tells its rows apart (Resource::row_key, IdNota: one row per invoice). Every set answer is a list run
// through the same model, query and renderer as the REST list (ListRunner), with the same options
// ($filter, $select, $orderby, $top, $skip, $count), always as pages ordered to the key: at most the page
// size (the settings' ODataPageSize, or a smaller odata.maxpagesize the client prefers) with an
// @odata.nextLink to the next page while rows remain, also for a $top larger than a page.
//
// Answers carry OData-Version: 4.0; errors are OData's {"error":{"code","message"}}: 400 for an option
// written wrongly, 404 for an unknown set or key, 403 for a set the client has no right to list (a set
// it may not GET is also left out of the service document and the metadata), 406 for a $format or
// Accept it cannot serve, 501 for $expand, $apply, $search and any write.
#pragma once

#include "http/router.h"
#include "logging/logging.h"
#include "resources/controller.h"
#include "resources/resource.h"

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace resources {

// The most rows of a feed page, asked for each request (the settings are re-read as for every request).
using PageSize = std::function<int()>;

// Registers the feed's routes over the resources `sets`.
void register_feed(http::Router& router, std::span<const Resource* const> sets, ConnectionSource connect,
                   PageSize page_size, const logging::Logger& log);

// The feed's route paths as registered: the service document, the metadata, a set (or an entity), a
// set's count.
struct FeedPaths {
    std::string service, metadata, set, count;
};
FeedPaths feed_paths();

} // namespace resources
