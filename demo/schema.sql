-- The ERP tables the service publishes, as SQLite tables whose columns carry SQL Server type names.
-- (Tables are added here as the resources that read them are published.)
PRAGMA foreign_keys = ON;
