// The statements that create each database, version by version. The payload database's triggers
// keep its integrity; foreign keys are recorded but never enforced.
#include "installer/foundation/karn/KarniDataStore.h"

char const* gKarnSchema_v1[] = {
    "CREATE TABLE rqd_meta (key TEXT NOT NULL, value TEXT NOT NULL, PRIMARY KEY (key))",
    "CREATE TABLE trell_payload (payloadID TEXT NOT NULL, productFamily TEXT NOT NULL, "
    "productName TEXT NOT NULL, version TEXT NOT NULL, signature TEXT NOT NULL, PRIMARY KEY (payloadID))",
    "CREATE TABLE trell_collection (collectionID TEXT NOT NULL, "
    "collectionPayloadID TEXT NOT NULL REFERENCES trell_payload (payloadID) ON DELETE RESTRICT, "
    "tsInstalled INT, tsModified INT, PRIMARY KEY (collectionID))",
    "CREATE TABLE trell_collection_payload ("
    "collectionID TEXT NOT NULL REFERENCES trell_collection (collectionID) ON DELETE CASCADE, "
    "payloadID TEXT NOT NULL REFERENCES trell_payload (payloadID) ON DELETE RESTRICT, "
    "installState INT NOT NULL DEFAULT 0, tsInstalled INTEGER, PRIMARY KEY (collectionID, payloadID))",
    "CREATE TABLE trell_payload_constraint ("
    "payloadID TEXT NOT NULL REFERENCES trell_payload (payloadID) ON DELETE CASCADE, "
    "payloadIDb TEXT NOT NULL, constraintType INTEGER NOT NULL, "
    "PRIMARY KEY (payloadID, payloadIDb, constraintType))",
    "CREATE TABLE collection_data (collectionID TEXT NOT NULL REFERENCES trell_collection (collectionID), "
    "domain TEXT NOT NULL, key TEXT NOT NULL, value TEXT, PRIMARY KEY (collectionID, domain, key))",
    "CREATE TABLE payload_data (payloadID TEXT NOT NULL REFERENCES trell_payload (payloadID), "
    "domain TEXT NOT NULL, key TEXT NOT NULL, value TEXT, PRIMARY KEY (payloadID, domain, key))",
    "CREATE TABLE upgraded_payloads ("
    "payloadIDOriginal TEXT NOT NULL REFERENCES trell_payload (payloadID), "
    "payloadIDUpgraded TEXT NOT NULL REFERENCES trell_payload (payloadID), PRIMARY KEY (payloadIDOriginal))",

    "CREATE TRIGGER ctd_trell_payload BEFORE DELETE ON trell_payload FOR EACH ROW BEGIN "
    "DELETE FROM trell_collection_payload WHERE payloadID = OLD.payloadID; "
    "DELETE FROM trell_payload_constraint WHERE payloadID = OLD.payloadID; "
    "DELETE FROM payload_data WHERE payloadID = OLD.payloadID; "
    "DELETE FROM upgraded_payloads WHERE payloadIDOriginal = OLD.payloadID; "
    "DELETE FROM upgraded_payloads WHERE payloadIDUpgraded = OLD.payloadID; "
    "END",
    "CREATE TRIGGER cti_collection_data BEFORE INSERT ON collection_data FOR EACH ROW BEGIN "
    "SELECT RAISE(ABORT, 'cti_collection_data: collectionID is invalid.') "
    "WHERE (SELECT collectionID FROM trell_collection WHERE collectionID = NEW.collectionID) IS NULL; "
    "END",
    "CREATE TRIGGER ctu_collection_data BEFORE UPDATE ON collection_data FOR EACH ROW BEGIN "
    "SELECT RAISE(ABORT, 'ctu_collection_data: collectionID is invalid.') "
    "WHERE (SELECT collectionID FROM trell_collection WHERE collectionID = NEW.collectionID) IS NULL; "
    "END",
    "CREATE TRIGGER cti_payload_data BEFORE INSERT ON payload_data FOR EACH ROW BEGIN "
    "SELECT RAISE(ABORT, 'cti_payload_data: payloadID is invalid.') "
    "WHERE (SELECT payloadID FROM trell_payload WHERE payloadID = NEW.payloadID) IS NULL; "
    "END",
    "CREATE TRIGGER ctu_payload_data BEFORE UPDATE ON payload_data FOR EACH ROW BEGIN "
    "SELECT RAISE(ABORT, 'ctu_payload_data: payloadID is invalid.') "
    "WHERE (SELECT payloadID FROM trell_payload WHERE payloadID = NEW.payloadID) IS NULL; "
    "END",
    "CREATE TRIGGER ctd_trell_collection BEFORE DELETE ON trell_collection FOR EACH ROW BEGIN "
    "DELETE FROM trell_collection_payload WHERE collectionID = OLD.collectionID; "
    "DELETE FROM collection_data WHERE collectionID = OLD.collectionID; "
    "END",
    "CREATE TRIGGER cti_trell_collection_payload BEFORE INSERT ON trell_collection_payload FOR EACH ROW BEGIN "
    "SELECT RAISE(ABORT, 'cti_trell_collection_payload: collectionID is invalid.') "
    "WHERE (SELECT collectionID FROM trell_collection WHERE collectionID = NEW.collectionID) IS NULL; "
    "SELECT RAISE(ABORT, 'cti_trell_collection_payload: payloadID is invalid.') "
    "WHERE (SELECT payloadID FROM trell_payload WHERE payloadID = NEW.payloadID) IS NULL; "
    "END",
    "CREATE TRIGGER ctu_trell_collection_payload BEFORE UPDATE ON trell_collection_payload FOR EACH ROW BEGIN "
    "SELECT RAISE(ABORT, 'ctu_trell_collection_payload: collectionID is invalid.') "
    "WHERE (SELECT collectionID FROM trell_collection WHERE collectionID = NEW.collectionID) IS NULL; "
    "SELECT RAISE(ABORT, 'ctu_trell_collection_payload: payloadID is invalid.') "
    "WHERE (SELECT payloadID FROM trell_payload WHERE payloadID = NEW.payloadID) IS NULL; "
    "END",
    "CREATE TRIGGER ctd_trell_collection_payload BEFORE DELETE ON trell_collection_payload FOR EACH ROW "
    "WHEN OLD.installState != 0 BEGIN "
    "SELECT RAISE(ABORT, 'ctd_trell_collection_payload: Payload must be marked as uninstalled before removing'); "
    "END",
    "CREATE TRIGGER cti_trell_payload_constraint BEFORE INSERT ON trell_payload_constraint FOR EACH ROW BEGIN "
    "SELECT RAISE(ABORT, 'cti_trell_payload_constraint: payloadID is invalid.') "
    "WHERE (SELECT payloadID FROM trell_payload WHERE payloadID = NEW.payloadID) IS NULL; "
    "END",
    "CREATE TRIGGER ctu_trell_payload_constraint BEFORE UPDATE ON trell_payload_constraint FOR EACH ROW BEGIN "
    "SELECT RAISE(ABORT, 'ctu_trell_payload_constraint: payloadID is invalid.') "
    "WHERE (SELECT payloadID FROM trell_payload WHERE payloadID = NEW.payloadID) IS NULL; "
    "END",

    "INSERT INTO rqd_meta (key, value) VALUES ('schema_version', '1')",
    "INSERT INTO rqd_meta (key, value) VALUES ('schema_compatibility_version', '1')",
    nullptr,
};

char const** gKarnSchemas[] = {gKarnSchema_v1, nullptr};

char const* gRqdSchema_v1[] = {
    "CREATE TABLE rqd_meta (key TEXT NOT NULL, value TEXT NOT NULL, PRIMARY KEY (key))",
    "CREATE TABLE rqd_domain_data (domain INTEGER NOT NULL, subdomain TEXT NOT NULL, key TEXT NOT NULL, "
    "value TEXT NOT NULL, PRIMARY KEY (domain, subdomain, key))",
    "INSERT INTO rqd_meta (key, value) VALUES ('schema_version', '1')",
    "INSERT INTO rqd_meta (key, value) VALUES ('schema_compatibility_version', '1')",
    nullptr,
};

char const** gRqdSchemas[] = {gRqdSchema_v1, nullptr};
