// The generic model: list and delete over any resource declaration; see model.h.
#include "resources/model.h"

#include "db/table.h"
#include "resources/continuation.h"
#include "resources/filter_parser.h"
#include "resources/texts.h"
#include "text/split.h"
#include "text/trim.h"
#include "text/upper.h"
#include "json/keys.h"
#include "json/odata.h"
#include "json/row_encoder.h"

#include <boost/beast/core/string.hpp>

#include <algorithm>

namespace resources {

Model::Model(const Resource& resource, db::Lease connection)
    : resource_(resource), connection_(std::move(connection)) {}

ResultSet Model::list(const http::QueryDict& query, const ListOptions& options) {
    bool remembered = false;
    try {
        return select(query, options, remembered);
    } catch (const db::Error& e) {
        // The database refused a selection built on a column list remembered on this connection: the list
        // may name a column the table no longer has. It is asked for again, once.
        if (!remembered || (e.kind != db::ErrorKind::unknown_column && e.kind != db::ErrorKind::refused))
            throw;
        auto& known = connection_.notes<ConnectionFacts>().published_columns;
        if (const auto found = known.find(resource_.table); found != known.end()) known.erase(found);
        return select(query, options, remembered);
    }
}

const PublishedColumns& Model::columns() {
    bool remembered = false;
    return published_columns(remembered);
}

bool Model::lost_pooled_connection(const db::Error& failure) const {
    return connection_.reused() && failure.kind == db::ErrorKind::link_lost;
}

ResultSet Model::select(const http::QueryDict& query, const ListOptions& options, bool& columns_remembered) {
    const auto list = list_query(query, options, columns_remembered);
    ResultSet result;
    if (list.page) {
        result.page_rows = options.top.value_or(db::kMaxRows);
        result.page_offset = options.skip;
        // Counted first: a statement whose rows are still being read leaves SQL Server's connection busy.
        if (options.count) result.total = count(list);
    }
    const auto rendered = db::render_select(connection_.dialect(), list);
    auto& statement = prepared(rendered);
    result.rows = &statement;
    try {
        result.empty = !statement.step();
    } catch (const db::Error& e) {
        // SQLite keeps a statement whose table changed under it; it is prepared afresh next time. One
        // stopped by the time limit is unchanged, and stays.
        if (e.kind != db::ErrorKind::timed_out) connection_.forget_statement(rendered.sql);
        throw;
    }
    if (list.page && !result.empty) continuable(list, statement, result);
    return result;
}

// Where each column of a page's order is in its rows, when the order tells rows apart (the key, or the
// overview's row key, is one of its columns) and its values can be carried to the next page.
void Model::continuable(const db::Query& list, db::Statement& rows, ResultSet& result) const {
    const auto key = resource_.key.empty() ? resource_.row_key : resource_.key;
    if (key.empty() || !can_continue(list.order) ||
        std::none_of(list.order.begin(), list.order.end(),
                     [key](const db::Ordering& o) { return boost::beast::iequals(o.column, key); }))
        return;
    std::vector<int> columns;
    for (const auto& o : list.order) {
        int found = -1;
        for (int i = 0; i < rows.column_count() && found < 0; ++i)
            if (rows.column(i).name == o.column) found = i;
        if (found < 0) return; // a column the page does not answer
        columns.push_back(found);
    }
    result.order = list.order;
    result.order_columns = std::move(columns);
}

// The list's query: the resource's table or its own selection, every column but the withheld ones, the
// rows its filters and the options select; a view's rows distinct and newest first.
db::Query Model::list_query(const http::QueryDict& query, const ListOptions& options,
                            bool& columns_remembered) {
    db::Query list;
    list.table = resource_.table;
    list.selection = resource_.view;
    if (resource_.view) {
        list.distinct = db::Distinct::rows;
        list.order.push_back({std::string(resource_.order_desc), true, false});
    }
    add_filters(list.where, query);
    if (!resource_.withheld.empty() || options.given) {
        const auto& published = published_columns(columns_remembered);
        if (!resource_.withheld.empty()) {
            list.columns.reserve(published.columns.size());
            for (const auto& c : published.columns)
                list.columns.push_back(c.name);
        }
        if (options.given) page(list, options, published);
    }
    return list;
}

// Every filter of the resource that the query names compares its column with the upper-cased value: by
// equality, or with a "*" in the value by pattern. On SQLite, an equality on a text column of a table
// also bounds the column to the values starting with the value's caseless prefix, so that an index on the
// column finds the rows (a code, a number, a tax id) instead of a scan comparing every row by upper case.
// What the column is, is remembered per connection.
void Model::add_filters(db::Conditions& where, const http::QueryDict& query) {
    const bool narrow = db::sql_dialect(connection_.dialect()).narrows_by_range() && !resource_.view;
    for (const auto name : resource_.filters) {
        const auto it = query.find(name);
        if (it == query.end()) continue;
        std::string value = text::upper_case(it->second);
        if (value.find('*') != std::string::npos) {
            where.must_match(name, db::stars_to_percent(std::move(value)));
            continue;
        }
        auto prefix = narrow ? db::caseless_prefix(value) : std::string();
        if (!prefix.empty() && !text_ordered(name)) prefix.clear();
        where.must_equal(name, std::move(value), std::move(prefix));
    }
}

// Whether a range over the table's column can narrow a comparison by upper case, as the connection
// reported it once.
bool Model::text_ordered(std::string_view column) {
    auto& known = connection_.notes<ConnectionFacts>().text_ordered;
    const auto key = std::string(resource_.table) + "." + std::string(column);
    auto found = known.find(key);
    if (found == known.end())
        found =
            known.emplace(key, connection_.connection().text_ordered_column(resource_.table, column)).first;
    return found->second;
}

// A page of the list: the rows that also meet $filter; the columns $select names, in its order; the rows
// in the order $orderby gives (else the resource's own order), ties broken by the column that tells rows
// apart, so that pages neither repeat nor miss a row. A view's rows are made distinct before the page is
// taken. One row more than the page holds is asked for: it tells whether another page follows.
void Model::page(db::Query& list, const ListOptions& options, const PublishedColumns& published) {
    // The names the options call the columns by: their own, or the feed's property names.
    std::vector<std::string> names;
    for (const auto& c : published.columns)
        names.push_back(c.name);
    if (options.property_names) names = json::odata::property_names({names.begin(), names.end()});
    const auto find = [&published, &names](std::string_view name) -> const db::Column* {
        for (std::size_t i = 0; i < names.size(); ++i)
            if (boost::beast::iequals(names[i], name)) return &published.columns[i];
        for (const auto& c : published.columns)
            if (boost::beast::iequals(c.name, name)) return &c;
        return nullptr;
    };
    const auto column = [&find](std::string_view option, std::string_view name) -> const db::Column& {
        if (const auto* found = find(name)) return *found;
        throw BadOption(std::string(option) + ": the list has no column \"" + std::string(name) + "\"");
    };
    if (!options.select.empty()) {
        list.columns.clear();
        for (const auto& name : options.select)
            list.columns.push_back(column(texts::kSelectOption, name).name);
    }
    // Distinct rows are those of all the view's columns: fewer columns selected would make fewer rows.
    // With all of them, the distinct selection is ordered and paged as it is, which lets the database walk
    // an index in the view's own order instead of sorting every row.
    if (list.distinct == db::Distinct::rows && !options.select.empty())
        list.distinct = db::Distinct::whole_rows;
    const auto ordering = [](const db::Column& c, bool descending) {
        const bool text = c.kind == db::TypeKind::text || c.kind == db::TypeKind::fixed_text;
        return db::Ordering{c.name, descending, text && !c.kind_per_row,
                            c.kind_per_row ? db::TypeKind::unknown : c.kind};
    };
    const auto own_order = std::move(list.order);
    list.order.clear();
    for (const auto& order : options.order)
        list.order.push_back(ordering(column(texts::kOrderByOption, order.name), order.descending));
    if (options.order.empty() && !own_order.empty())
        if (const auto* own = find(own_order.front().column)) list.order.push_back(ordering(*own, true));
    const auto* key = find(resource_.key.empty() ? resource_.row_key : resource_.key);
    if (key != nullptr && std::none_of(list.order.begin(), list.order.end(),
                                       [key](const db::Ordering& o) { return o.column == key->name; }))
        list.order.push_back(ordering(*key, false));
    list.page = db::Page{options.skip, static_cast<std::int64_t>(options.top.value_or(db::kMaxRows)) + 1};
    // A continuation: the rows after those its values name, in this order, which the key ends.
    if (options.skip_token) {
        if (key == nullptr)
            throw BadOption(std::string(texts::kSkipTokenOption) +
                            ": the token does not continue this list's order");
        list.after = read_continuation(*options.skip_token, list.order);
    }
    if (options.filter) {
        std::vector<db::FilterColumn> columns;
        for (std::size_t i = 0; i < names.size(); ++i)
            columns.push_back({names[i], published.columns[i].kind});
        const auto first = list.where.columns.size();
        list.where.all.push_back(parse_filter(*options.filter, columns, list.where));
        // The columns the filter named, by the database's own names.
        for (auto i = first; i < list.where.columns.size(); ++i)
            for (std::size_t j = 0; j < names.size(); ++j)
                if (list.where.columns[i].name == names[j])
                    list.where.columns[i].name = published.columns[j].name;
    }
}

std::int64_t Model::count(const db::Query& list) {
    auto& statement = prepared(db::render_count(connection_.dialect(), list));
    statement.step();
    const auto total = statement.integer(0);
    statement.reset(); // its result closed, so that the page's statement can run
    return total;
}

// The columns of the table (or view) as the database has them, less the withheld ones. Asking the table
// (rather than listing the columns here) keeps every column the ERP adds, while a withheld column can never
// slip through under another spelling of its name. The list is remembered on the connection, so it is as old
// as the connection at most; a column removed since makes the selection fail, and list() asks again.
const PublishedColumns& Model::published_columns(bool& remembered) {
    auto& known = connection_.notes<ConnectionFacts>().published_columns;
    if (const auto found = known.find(resource_.table); found != known.end()) {
        remembered = true;
        return found->second;
    }
    remembered = false;
    db::Query source;
    source.table = resource_.table;
    source.selection = resource_.view;
    auto probe = connection_.connection().prepare(db::render_columns(connection_.dialect(), source));
    probe->step();
    PublishedColumns published;
    for (int i = 0; i < probe->column_count(); ++i) {
        const auto& column = probe->column(i);
        const bool withheld =
            std::any_of(resource_.withheld.begin(), resource_.withheld.end(),
                        [&column](std::string_view w) { return boost::beast::iequals(column.name, w); });
        if (!withheld) published.columns.push_back(column);
    }
    if (published.columns.empty()) throw db::Error("the table has no column to list");
    return known.insert_or_assign(std::string(resource_.table), std::move(published)).first->second;
}

void Model::remove(std::int32_t key) {
    // A resource without a key has no delete: its statement has no text, which the data layer refuses.
    const auto rendered = resource_.key.empty()
                              ? db::Rendered{}
                              : db::render_delete(connection_.dialect(), resource_.table, resource_.key, key);
    auto& statement = prepared(rendered);
    connection_.will_write();
    const auto turn =
        connection_.writer_turn(); // SQLite's writers take turns, as the writes' transactions do
    statement.execute();
}

db::Statement& Model::prepared(const db::Rendered& rendered) {
    auto& statement = connection_.statement(rendered.sql);
    db::bind(statement, rendered.values);
    return statement;
}

// The published columns with what the table's catalog says of each, asked once per connection. A
// published column the catalog does not describe is taken as generated: it is never written.
const WriteShape& Model::write_shape() {
    auto& known = connection_.notes<ConnectionFacts>().write_shapes;
    if (const auto found = known.find(resource_.table); found != known.end()) return found->second;
    bool remembered = false;
    const auto published = published_columns(remembered).columns;
    const auto catalog = db::describe_table(connection_.connection(), resource_.table);
    WriteShape shape;
    for (const auto& column : published) {
        WritableColumn writable{column, {}, json::member_key(column.name)};
        const auto described =
            std::find_if(catalog.begin(), catalog.end(), [&column](const db::TableColumn& c) {
                return boost::beast::iequals(c.name, column.name);
            });
        if (described != catalog.end()) {
            writable.facts = *described;
        } else {
            writable.facts.name = column.name;
            writable.facts.generated = true;
        }
        if (boost::beast::iequals(column.name, resource_.key)) shape.key = shape.columns.size();
        if (writable.facts.rowversion) shape.rowversion = shape.columns.size();
        shape.columns.push_back(std::move(writable));
    }
    if (!shape.key) throw db::Error("the table has no published key column " + std::string(resource_.key));
    return known.insert_or_assign(std::string(resource_.table), std::move(shape)).first->second;
}

// The table's row of `key`, answering every published column.
db::Write Model::row_write(const WriteShape& shape, std::optional<std::int32_t> key) const {
    db::Write row;
    row.table = resource_.table;
    for (const auto& column : shape.columns)
        row.answered.push_back(column.column.name);
    row.key = shape.columns[*shape.key].column.name;
    if (key) row.key_value = db::Binding{true, *key, {}};
    return row;
}

// The row the statement is on, as a list answers it. Its tag: on SQL Server, where the table has a
// rowversion, that (it changes with every write of the row); else a digest of the row as answered.
StoredRow Model::stored_row(db::Statement& statement, const WriteShape& shape) const {
    StoredRow row;
    row.key = statement.integer(static_cast<int>(*shape.key));
    const auto rowversion = shape.rowversion ? static_cast<int>(*shape.rowversion) : -1;
    if (rowversion >= 0 && connection_.dialect() == db::Dialect::sql_server &&
        !statement.is_null(rowversion)) {
        static constexpr char kHex[] = "0123456789ABCDEF";
        row.tag = "\"";
        for (const unsigned char byte : statement.blob(rowversion))
            row.tag.append(1, kHex[byte >> 4]).append(1, kHex[byte & 15]);
        row.tag += '"';
    }
    std::string rows;
    json::encode_rows(statement, rows, 1);
    row.object = rows.substr(1, rows.size() - 2); // the one object of the array
    if (row.tag.empty()) {
        // FNV-1a, 64 bits: the same digest for the same values on every platform and at every start.
        std::uint64_t digest = 14695981039346656037ull;
        for (const unsigned char c : row.object)
            digest = (digest ^ c) * 1099511628211ull;
        char text[17];
        for (int i = 15; i >= 0; --i, digest >>= 4)
            text[i] = "0123456789abcdef"[digest & 15];
        row.tag = "\"" + std::string(text, 16) + "\"";
    }
    return row;
}

std::optional<StoredRow> Model::read_row(const WriteShape& shape, const db::Write& row, bool for_update) {
    auto& statement = prepared(db::render_select_row(connection_.dialect(), row, for_update));
    if (!statement.step()) return std::nullopt;
    return stored_row(statement, shape);
}

std::optional<StoredRow> Model::read(std::int32_t key) {
    const auto& shape = write_shape();
    return read_row(shape, row_write(shape, key), false);
}

StoredRow Model::insert(const boost::json::object& body) {
    const auto& shape = write_shape();
    auto row = row_write(shape, std::nullopt);
    row.values = write_values(shape, body, WriteKind::insert, db::sql_dialect(connection_.dialect()));
    db::Transaction transaction(connection_);
    auto& statement = prepared(db::render_insert(connection_.dialect(), row));
    if (!statement.step()) throw db::Error("the database answered no stored row");
    auto stored = stored_row(statement, shape);
    transaction.commit();
    return stored;
}

WriteResult Model::update(std::int32_t key, const boost::json::object& body, WriteKind kind,
                          const Precondition& precondition) {
    const auto& shape = write_shape();
    auto row = row_write(shape, key);
    row.values = write_values(shape, body, kind, db::sql_dialect(connection_.dialect()), key);
    db::Transaction transaction(connection_);
    if (precondition.given || row.values.empty()) {
        auto current = read_row(shape, row, true);
        if (!current) return {Outcome::no_row, {}};
        if (precondition.given && !precondition.met_by(current->tag)) return {Outcome::stale, {}};
        if (row.values.empty()) { // nothing to change: the row as it is
            transaction.commit();
            return {Outcome::done, std::move(*current)};
        }
    }
    auto& statement = prepared(db::render_update(connection_.dialect(), row));
    if (!statement.step()) return {Outcome::no_row, {}};
    auto stored = stored_row(statement, shape);
    transaction.commit();
    return {Outcome::done, std::move(stored)};
}

WriteResult Model::remove(std::int32_t key, const Precondition& precondition) {
    const auto& shape = write_shape();
    db::Transaction transaction(connection_);
    const auto current = read_row(shape, row_write(shape, key), true);
    if (!current || !precondition.met_by(current->tag)) return {Outcome::stale, {}};
    prepared(db::render_delete(connection_.dialect(), resource_.table, resource_.key, key)).execute();
    transaction.commit();
    return {Outcome::done, {}};
}

bool Precondition::met_by(std::string_view tag) const {
    return !given || any || std::find(tags.begin(), tags.end(), tag) != tags.end();
}

// A list of entity tags separated by commas, or "*".
Precondition read_if_match(std::string_view header) {
    Precondition precondition;
    for (const std::string_view piece : text::split(header, ',')) {
        const auto item = text::trim(piece, " \t");
        if (item.empty()) continue;
        precondition.given = true;
        if (item == "*")
            precondition.any = true;
        else if (item.front() == '"')
            precondition.tags.emplace_back(item);
    }
    return precondition;
}

} // namespace resources
