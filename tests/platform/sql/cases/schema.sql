-- The tiny schema of the translator tests. Keys are blank-padded to their widths,
-- dates are ISO text, declared types keep TEXT affinity and say what the server holds.

CREATE TABLE std_space (space_no KEYTEXT(20), space_rc_no CHARTEXT(10), space_repos_code KEYTEXT(20), space_left KEYTEXT(4), bookmark INTEGER PRIMARY KEY);
INSERT INTO std_space VALUES ('S1                  ', 'RC1', 'R1                  ', '0003', 1);
INSERT INTO std_space VALUES ('O''B1                ', 'RC2', 'R2                  ', '0000', 2);
INSERT INTO std_space VALUES ('S2                  ', NULL, 'R1                  ', '0001', 3);
INSERT INTO std_space VALUES (CAST(X'DC31' AS TEXT) || '                  ', 'RC3', 'R3                  ', '0002', 4);

CREATE TABLE std_ao (ao_no KEYTEXT(10), ao_name CHARTEXT(30));
INSERT INTO std_ao VALUES ('A1        ', 'Smith                         ');
INSERT INTO std_ao VALUES ('A2        ', 'Jones                         ');

CREATE TABLE ABC_move (move_file_no KEYTEXT(20), move_date DATETEXT, move_time KEYTEXT(4), move_ao_no KEYTEXT(10));
INSERT INTO ABC_move VALUES ('F1                  ', '2003-01-15 00:00:00', '0930', 'A1        ');
INSERT INTO ABC_move VALUES ('F1                  ', '2003-01-15 00:00:00', '1405', 'A9        ');
INSERT INTO ABC_move VALUES ('F1                  ', '2002-12-31 00:00:00', '1000', 'A2        ');
INSERT INTO ABC_move VALUES ('F2                  ', '2003-02-01 00:00:00', '0800', 'A1        ');

CREATE TABLE ABC_code (code_key KEYTEXT(11), code_part1 CHARTEXT(250), bookmark INTEGER PRIMARY KEY);
INSERT INTO ABC_code VALUES ('F001       ', 'File type one', 1);
INSERT INTO ABC_code VALUES ('SRET1      ', 'Keep ten years', 2);
INSERT INTO ABC_code VALUES ('D003       ', 'Archives', 3);
INSERT INTO ABC_code VALUES ('D005       ', 'Destroyed', 4);
INSERT INTO ABC_code VALUES ('d004       ', 'Lower class d', 5);
INSERT INTO ABC_code VALUES ('EPDF       ', 'Portable document', 6);
INSERT INTO ABC_code VALUES ('EDOC       ', 'Word document', 7);

CREATE TABLE ABC_file (file_no KEYTEXT(20), file_part_no KEYTEXT(4), file_type KEYTEXT(3), file_disposal KEYTEXT(10), file_key2 KEYTEXT(64), file_sec KEYTEXT(6), file_create_d DATETEXT, file_desc CHARTEXT(60), file_internal_no KEYTEXT(8));
INSERT INTO ABC_file VALUES ('F1                  ', '01  ', '001', 'RET1      ', '005 TITLE                                                       ', '000012', '2003-01-15 00:00:00', 'First file', '00000001');
INSERT INTO ABC_file VALUES ('F2                  ', '01  ', '999', 'NONE      ', '004 X                                                           ', '000012', NULL, 'Second', '00000002');
INSERT INTO ABC_file VALUES ('F3                  ', '02  ', '001', 'RET1      ', '00                                                              ', '      ', '1899-12-30 00:00:00', '', '00000003');

CREATE TABLE std_db (db_name KEYTEXT(10), db_prefix KEYTEXT(3));
INSERT INTO std_db VALUES ('REGDB     ', 'ABC');
INSERT INTO std_db VALUES ('OTHER     ', 'XYZ');

CREATE TABLE std_bxct (bxct_box_no KEYTEXT(20), bxct_file_no KEYTEXT(20), bxct_part_no KEYTEXT(4), bxct_db_name KEYTEXT(10));
INSERT INTO std_bxct VALUES ('B1                  ', 'F1                  ', '01  ', 'REGDB     ');
INSERT INTO std_bxct VALUES ('B2                  ', 'F1                  ', '01  ', 'OTHER     ');
INSERT INTO std_bxct VALUES ('B3                  ', 'F9                  ', '01  ', 'GONE      ');

CREATE TABLE ABC_ext (ext_internal_no CHARTEXT(8), ext_type KEYTEXT(1), ext_numb1 CHARTEXT(16), ext_memo1 CHARTEXT(255), ext_date1 DATETEXT);
INSERT INTO ABC_ext VALUES ('00000042', 'T', '0000000000000012', 'line one' || char(13) || char(10) || 'Main Street' || char(13) || char(10), '2004-01-31 00:00:00');
INSERT INTO ABC_ext VALUES ('00000043', 'A', '12', '100% sure', NULL);

CREATE TABLE ABC_atts (bookmark INTEGER PRIMARY KEY, atts_docintno KEYTEXT(8), atts_no KEYTEXT(4), atts_sec KEYTEXT(6), atts_description CHARTEXT(64), atts_date_created DATETEXT);
INSERT INTO ABC_atts VALUES (42, '00001234', '0001', '000012', 'Site plan', '2007-03-09 00:00:00');
INSERT INTO ABC_atts VALUES (43, '00001234', '0002', '000099', 'REPORT one', '2007-03-10 00:00:00');

CREATE TABLE ABC_vers (vers_docintno KEYTEXT(8), vers_att_no KEYTEXT(4), vers_no KEYTEXT(4), vers_filename CHARTEXT(255), vers_checkout CHARTEXT(1), vers_checkoutdate DATETEXT);
INSERT INTO ABC_vers VALUES ('00001234', '0001', '0001', 'REPORT.DOC', 'N', NULL);
INSERT INTO ABC_vers VALUES ('00001234', '0001', '0002', 'report2.doc', 'Y', '2007-03-09 10:00:00');
INSERT INTO ABC_vers VALUES ('00001234', '0002', '0001', 'plan.xls', 'N', NULL);

CREATE TABLE ABC_act (bookmark INTEGER PRIMARY KEY, act_file_no KEYTEXT(20), act_date DATETEXT, act_complete DATETEXT, act_hours_spent VARCHAR(8), act_del_no KEYTEXT(12), act_ao_no KEYTEXT(10));
INSERT INTO ABC_act VALUES (1, 'F1                  ', '2003-01-10 00:00:00', NULL, '1', 'A1          ', 'A1        ');
INSERT INTO ABC_act VALUES (2, 'F1                  ', NULL, NULL, NULL, 'A2          ', 'A9        ');
INSERT INTO ABC_act VALUES (3, 'F2                  ', '2003-02-01 00:00:00', '2003-02-02 00:00:00', '2', NULL, 'A2        ');

CREATE TABLE ABC_dm (dm_internal_no KEYTEXT(8), dm_move_to CHARTEXT(30));
INSERT INTO ABC_dm VALUES ('00000001', 'A1                            ');
INSERT INTO ABC_dm VALUES ('00000002', 'A2');
INSERT INTO ABC_dm VALUES ('00000003', 'A7');
INSERT INTO ABC_dm VALUES ('00000004', NULL);

-- Texts that differ in letter case (Windows-1252 letters too) and trailing blanks only.
CREATE TABLE ABC_dept (dept_no KEYTEXT(4), dept_name CHARTEXT(30));
INSERT INTO ABC_dept VALUES ('D1  ', 'Records                       ');
INSERT INTO ABC_dept VALUES ('d1  ', 'RECORDS');
INSERT INTO ABC_dept VALUES ('D2  ', 'finance');
INSERT INTO ABC_dept VALUES ('D3  ', 'Finance   ');
INSERT INTO ABC_dept VALUES ('D4  ', CAST(X'C9' AS TEXT) || 'lan');
INSERT INTO ABC_dept VALUES ('D5  ', CAST(X'E9' AS TEXT) || 'LAN');
INSERT INTO ABC_dept VALUES ('D6  ', 'Zoo');
INSERT INTO ABC_dept VALUES ('D7  ', '_under');
INSERT INTO ABC_dept VALUES ('D8  ', NULL);
CREATE TABLE ABC_locn (locn_descrip CHARTEXT(30));
INSERT INTO ABC_locn VALUES ('Shelf A');
INSERT INTO ABC_locn VALUES ('SHELF A   ');
INSERT INTO ABC_locn VALUES ('Shelf B');

CREATE TABLE nw_sequence (name TEXT PRIMARY KEY COLLATE NOCASE, value INTEGER NOT NULL);
INSERT INTO nw_sequence VALUES ('atts_seq', 43);
